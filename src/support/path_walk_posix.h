// POSIX builds: a path resolved once, one name at a time from descriptors,
// so that a symbolic link planted or swapped while the run works is either
// judged as it is read or never followed. Every later step acts on the
// folder's descriptor, never on the path again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "support/text_file.h"

// A directory that anyone may make names in and only their owners may
// remove them from (/tmp, a shared web folder): what another user put
// there must not lead the run to a file of its own, whatever the kernel's
// settings for such directories are.
struct SharedFolder {
  bool shared = false;  // sticky and writable for all
  uid_t owner = 0;
};

// What the folder open at fd is, for the rule above.
SharedFolder SharedFolderAt(int fd);

// The kernel's rule for such directories: only a name of the run's user
// or of the directory's owner counts there.
bool TrustedIn(const SharedFolder& folder, uid_t owner);

// Another user's file in a shared folder, or a second name of a file
// there: never written in place, and never replaced.
bool FileRefused(const SharedFolder& folder, const struct stat& st);

// Where a walk ended.
struct WalkedPath {
  // The folder that holds the last name (O_PATH), and that name: no link,
  // or missing. "." when the walk was asked for a folder itself.
  FileHandle folder;
  std::string name;
  // A link of /proc (/dev/stdout's /proc/self/fd/1) names an open file,
  // not a path: the kernel follows it, and this is what it reached (O_PATH).
  FileHandle object;
  // The path as the walk spelt it, links replaced by their targets: for
  // messages and for a check that looks at it by name.
  std::string spelt;
  // A link, or the file at the end, that the shared-folder rule refuses.
  bool refused = false;
  // The errno that stopped the walk (ENOENT, ENOTDIR, ELOOP, ...); 0 when
  // it reached its last name, refused or not.
  int error = 0;
};

// Walks path from the root or the current directory. Links are followed,
// each judged by the shared-folder rule against the folder that holds it,
// and at the end a file there of another user, or with a second name, is
// refused too. With kFolder, the path names a folder and the walk ends in
// it (name "."), whose links are judged the same way.
enum class WalkTarget { kFile, kFolder };
WalkedPath WalkPath(std::string_view path, WalkTarget target = WalkTarget::kFile);

// A descriptor opened again with flags through /proc, for an O_PATH
// descriptor of a file that has no usable name; -1 with errno set.
int ReopenDescriptor(int pathFd, int flags);
