// How a listing reaches its name without ever showing half of itself: it
// is written under a temporary name beside its final file and renamed over
// it once complete. Files that a rename would change for others (hard
// links) or cannot replace (devices, FIFOs) are written in place instead.
#pragma once

#include <charconv>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct Replacement {
  std::string finalPath;      // the file behind the path's symbolic links
  std::string temporaryPath;  // empty when the file is written in place
  // POSIX: the directory that holds both names, opened once, so that the
  // rename and every removal act on it whatever becomes of its name; and
  // the temporary file's name in it.
  int directory = -1;
  std::string temporaryName;
  // POSIX: the final file's name in that directory, by which a listing not
  // wanted tonight is removed.
  std::string finalName;
  // A new file's folder that may be written but not read (a shared
  // inbound): reached by its path alone, never listed or flushed.
  bool searchOnly = false;
  // POSIX: the listing's name was free in a shared folder, and is taken
  // only while it still is.
  bool takeFreeName = false;
  // Who held the file locked when the run gave up waiting for it.
  std::string lockHolder;
};

// How long a listing written in place waits for another writer's lock on
// it, as long as a run waits for another in its directory.
inline constexpr std::chrono::minutes kInPlaceLockPatience{10};

// How a listing written in place waits for another program's lock on it:
// told through notice (a line for the run's log), for at most patience.
struct InPlaceWait {
  std::function<void(const std::string&)> notice;
  std::chrono::milliseconds patience = kInPlaceLockPatience;
};

// The process that made a temporary file, read from its name
// (".qxlst-PID-BOOT-XXXXXX", boot being this boot's "-BOOT-"): 0 for a name
// that is not of that form or of another boot. A killed run's temporary is
// one whose process has ended.
inline unsigned long TemporaryMakerOf(std::string_view name,
                                      std::string_view boot) {
  constexpr std::string_view kPrefix = ".qxlst-";
  if (!name.starts_with(kPrefix)) return 0;
  const std::size_t bootAt = name.find(boot, kPrefix.size());
  // A process id has at most ten digits (a 32-bit number).
  if (bootAt == std::string_view::npos || bootAt == kPrefix.size() ||
      bootAt - kPrefix.size() > 10) {
    return 0;
  }
  unsigned long pid = 0;
  const char* end = name.data() + bootAt;
  const auto [stop, error] =
      std::from_chars(name.data() + kPrefix.size(), end, pid);
  return error == std::errc() && stop == end ? pid : 0;
}

// The file a listing at path is written to: path with its symbolic links
// followed one at a time, a missing target included.
std::string FinalPathOf(std::string_view path);

// False when path reaches its file through a symbolic link that another
// user made in a directory shared by all with the sticky bit (/tmp), or
// ends at a file there that another user owns or that has more than one
// name: a listing there is refused, never written, replaced or deleted.
// Users here are the run's and the directory's owner. The run judges each
// link as it reads it, so a link planted meanwhile is judged too.
bool SharedDirectoriesAllow(std::string_view path);
// The same for a folder that new files are made in (a packet's), its own
// links included.
bool SharedDirectoriesAllowFolder(std::string_view folder);

// Opens a file to write path's new contents into, as a Replacement says.
// Returns the descriptor, or -1 with errno set when path cannot be written
// at all (a missing directory, a read-only file, a path that
// SharedDirectoriesAllow refuses). A temporary file that
// cannot be made for a reason other than the directory's permissions
// (a full disk, an I/O error) throws IoError naming path; the temporary
// file is registered for removal on an interruption. A file written in
// place that another program holds locked is waited for as wait says; on
// giving up, errno is ETIMEDOUT and lockHolder says who held it.
int OpenReplacement(std::string_view path, Replacement& replacement,
                    const InPlaceWait& wait = {});

// Renames the complete temporary file over the final file; throws IoError
// naming path when that fails. Nothing to do for a file written in place.
void CommitReplacement(std::string_view path, Replacement& replacement);

// Removes the temporary file, checked and counted like any deletion;
// throws IoError naming path when that fails.
void RemoveTemporaryFile(std::string_view path, Replacement& replacement);

// Removes the regular file at the listing's own name, for a night without
// files, once its temporary is gone; throws IoError naming path when that
// fails.
void RemoveListedFile(std::string_view path, Replacement& replacement);

// Removes the temporary file, if one is left, without a report: for the
// roads that end the run anyway.
void AbandonTemporaryFile(Replacement& replacement) noexcept;

// A file that takes no other file's name: written under a temporary name
// in path's directory and, once complete, given path's name, or the name
// that nextName makes of a taken one, and so on; never one that a file
// has. Opens the temporary file: the descriptor, or -1 with errno set when
// the directory does not exist or takes no new names. Other failures
// throw IoError naming path.
int OpenNewFile(std::string_view path, Replacement& replacement);

// Names the complete temporary file as OpenNewFile says and returns the
// path it was given; throws IoError naming path when that fails.
std::string CommitNewFile(std::string_view path, Replacement& replacement,
                          std::string (*nextName)(std::string_view));

// How a platform gives the temporary file a name in path's folder (the
// folder's prefix and the name): 0, or -1 with errno set, EEXIST when a
// file has the name.
using NewNameTry =
    std::function<int(const std::string& folder, const std::string& name)>;

// CommitNewFile's naming on both platforms: path's own name tried first,
// then each name that nextName makes of a taken one. Returns the path the
// file was given; throws IoError naming path on any other failure, or when
// 65536 names in a row were taken.
std::string TakeNewName(std::string_view path,
                        std::string (*nextName)(std::string_view),
                        const NewNameTry& tryName);

// Gives the file named from, in the current directory, the name to, over
// any file that has it: for a file kept aside for the sysop. The name
// itself moves, never what a link under it names. 0, or the errno.
int MoveAside(std::string_view from, std::string_view to);
