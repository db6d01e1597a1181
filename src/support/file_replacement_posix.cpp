#include "support/file_replacement.h"

#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <climits>
#include <vector>

#include "support/fault_injection.h"
#include "support/file_lock_posix.h"
#include "support/helper_thread.h"
#include "support/interruption.h"
#include "support/io_error.h"
#include "support/path_facts.h"
#include "support/signals_posix.h"
#include "support/this_machine_posix.h"

namespace {

// Symbolic links count as loops beyond this many, as the kernel counts.
constexpr int kMaxLinks = 40;

// Takes one step from a symbolic link to what it names (relative to the
// link's directory); false, changing nothing, for a name that is no link.
bool FollowOneLink(std::string& path) {
  std::vector<char> target(PATH_MAX);
  ssize_t n = readlink(path.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return false;
  std::string next(target.data(), static_cast<std::size_t>(n));
  if (next.front() != '/' && path.find('/') != std::string::npos) {
    next = DirectoryOf(path) + "/" + next;
  }
  path = next;
  return true;
}

// Follows path's symbolic links one at a time, so that a link keeps
// pointing where it points and its target is what gets replaced, even a
// target that is missing. Stops at the first name that is no link.
std::string FollowLinks(std::string path) {
  for (int i = 0; i < kMaxLinks && FollowOneLink(path); ++i) {
  }
  return path;
}

// A directory that anyone may make names in and only their owners may
// remove them from (/tmp, a shared web folder): what another user put
// there must not lead the run to a file of its own, whatever the kernel's
// settings for such directories are.
struct Directory {
  bool shared = false;  // sticky and writable for all
  uid_t owner = 0;
};

Directory DirectoryHolding(const std::string& path) {
  struct stat st;
  if (stat(DirectoryOf(path).c_str(), &st) != 0) return {};
  return {(st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0,
          st.st_uid};
}

// The kernel's rule for such directories: only a name of the run's user
// or of the directory's owner counts there.
bool TrustedIn(const Directory& directory, uid_t owner) {
  return !directory.shared || owner == geteuid() || owner == directory.owner;
}

// Every symbolic link named along path, each prefix of it looked at
// without following its last name.
bool LinksAlongAreTrusted(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); ;
       slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    struct stat st;
    if (!prefix.empty() && lstat(prefix.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode) &&
        !TrustedIn(DirectoryHolding(prefix), st.st_uid)) {
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

// A temporary file's name: the process and the boot that made it, so that
// a later run can tell one left by a killed run from one still written.
std::string TemporaryPrefix() {
  return ".qxlst-" + std::to_string(getpid()) + "-" + BootId() + "-";
}

// Removes, in the open directory, the temporary files of the run's user
// that a process of this boot left when it was killed (SIGKILL, the OOM
// killer) and that no longer runs; anything else is left alone. Best
// effort: a listing does not fail for another run's leftovers.
void RemoveLeftTemporaries(int directory) {
  if (BootId().empty()) return;
  const int copy = fcntl(directory, F_DUPFD_CLOEXEC, 0);
  DIR* d = copy < 0 ? nullptr : fdopendir(copy);
  if (!d) {
    if (copy >= 0) close(copy);
    return;
  }
  rewinddir(d);
  const std::string boot = "-" + BootId() + "-";
  while (dirent* entry = readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name.rfind(".qxlst-", 0) != 0) continue;
    const std::size_t bootAt = name.find(boot, 7);
    if (bootAt == std::string_view::npos || bootAt == 7) continue;
    const std::string pidText(name.substr(7, bootAt - 7));
    if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(pidText.c_str(), nullptr, 10);
    if (pid == getpid() || !ProcessHasEnded(pid)) continue;
    struct stat st;
    if (fstatat(directory, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      continue;
    }
    unlinkat(directory, entry->d_name, 0);
  }
  closedir(d);
}

// Makes a new file of a name beginning with prefix in the open directory,
// as mkstemp does by path; name is set to the name it made.
int CreateTemporaryAt(int directory, const std::string& prefix,
                      std::string& name) {
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<std::uint64_t>(getpid()));
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix;
    for (int i = 0; i < 6; ++i) name += kAlphabet[random() % 36];
    int fd = openat(directory, name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void CloseDirectory(Replacement& replacement) {
  if (replacement.directory >= 0) close(replacement.directory);
  replacement.directory = -1;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The file as it stands: what the new one must keep, and whether it may
// be replaced by a rename at all.
struct OldFile {
  bool exists = false;
  bool replaceable = false;  // missing, or a regular file of one name
  struct stat st = {};
};

OldFile LookAt(const std::string& finalPath) {
  OldFile old;
  if (lstat(finalPath.c_str(), &old.st) != 0) {
    old.replaceable = errno == ENOENT;
    return old;
  }
  old.exists = true;
  old.replaceable = S_ISREG(old.st.st_mode) && old.st.st_nlink == 1;
  return old;
}

// How long a listing written in place waits for another run that writes
// the same file (a hard link reached from two boards), as long as a run
// waits for another in its directory.
constexpr auto kInPlacePatience = std::chrono::minutes(10);

// Another run may be writing the same file by another name: the file is
// locked before it is emptied, so that the two never write it at once.
// Where the file system has no locks, it is written as it always was.
bool LockForWriting(int fd) {
  const auto limit = std::chrono::steady_clock::now() + kInPlacePatience;
  for (;;) {
    const LockAttempt attempt = LockAttemptOf(SetWriteLock(fd));
    if (attempt == LockAttempt::kTaken) return true;
    if (attempt == LockAttempt::kUnsupported) return true;
    if (attempt == LockAttempt::kFailed) return false;
    if (std::chrono::steady_clock::now() > limit) {
      errno = ETIMEDOUT;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Without waiting: a FIFO that no program reads is refused at once
// (ENXIO) instead of holding the run, and the directory's lock, forever.
// Once open, writes block again as they should. A regular file is emptied
// only once it is locked.
int OpenInPlace(const std::string& path) {
  int fd;
  do {
    fd = QXLST_FAULTABLE(
        kCreate, path,
        open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  bool ready = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
               fstat(fd, &st) == 0;
  if (ready && S_ISREG(st.st_mode)) {
    ready = LockForWriting(fd) && ftruncate(fd, 0) == 0;
  }
  if (!ready) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A read-only listing is refused as it always was, without touching it.
bool Writable(const std::string& finalPath) {
  return faccessat(AT_FDCWD, finalPath.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new file gets the old one's permission bits, and its owner and group
// where the process may give them; a new listing gets 0666 less the umask.
// The new file gets the old one's permission bits, and its owner and group
// where the process may give them (the group alone, where only that); a new
// listing gets 0666 less the umask. False when the bits cannot be set.
bool CopyAttributes(int fd, const OldFile& old) {
  mode_t mode = old.exists ? (old.st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (old.exists && fchown(fd, old.st.st_uid, old.st.st_gid) != 0) {
    int ignored = fchown(fd, static_cast<uid_t>(-1), old.st.st_gid);
    (void)ignored;
  }
  return fchmod(fd, mode) == 0;
}

// Which of the old file's attributes the new one takes: all but those
// that libattr's rules skip (file-system internals), the ACLs included,
// since the mode is kept too; not the security labels, which the new
// file takes from its directory's policy as any new file does.
int CopiedAttribute(const char* name, struct error_context* context) {
  return std::string_view(name).rfind("security.", 0) != 0 &&
         attr_copy_action(name, context) != ATTR_ACTION_SKIP;
}

// The old file's extended attributes, its access ACL among them (whose
// mask the group bits of the mode are): without them a named user would
// lose access and the owning group would gain the mask's rights. False
// when they cannot be read or set.
bool CopyExtendedAttributes(int fd, const std::string& finalPath,
                            const std::string& temporaryPath) {
  const int from = open(finalPath.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) {
    // A file the run may write but not read: its names are read by path.
    return attr_copy_file(finalPath.c_str(), temporaryPath.c_str(),
                          CopiedAttribute, nullptr) == 0;
  }
  const int result =
      attr_copy_fd(finalPath.c_str(), from, temporaryPath.c_str(), fd,
                   CopiedAttribute, nullptr);
  close(from);
  return result == 0;
}

// In a directory with the sticky bit only the owners of the file or the
// directory may rename over the file: for anyone else it is written in
// place, as it always was.
bool StickyForUs(const std::string& directory, const OldFile& old) {
  struct stat st;
  uid_t us = geteuid();
  return old.exists && us != 0 && old.st.st_uid != us &&
         stat(directory.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0 &&
         st.st_uid != us;
}

// What OpenTemporaryIn returns when the directory lets the run write its
// files but not make new names there.
constexpr int kInPlace = -2;

// Opens directory and makes the temporary file in it, as Replacement
// describes: the descriptor; kInPlace when the directory cannot be read or
// refuses new names; -1 with errno set when it does not exist. Throws
// IoError naming path for any other failure.
int OpenTemporaryIn(const std::string& directory, const std::string& path,
                    Replacement& replacement) {
  int dir = QXLST_FAULTABLE(
      kOpenDirectory, path,
      open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir < 0 && errno == EACCES && replacement.searchOnly) {
    dir = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } else {
    replacement.searchOnly = false;
  }
  if (dir < 0) {
    if (errno == EACCES) return kInPlace;  // a directory not ours to read
    if (errno == ENOENT || errno == ENOTDIR) return -1;
    throw IoError(errno, "opening the directory of", path);
  }
  replacement.directory = dir;
  if (!replacement.searchOnly) RemoveLeftTemporaries(dir);
  // A dot name that no board file has, unique to this run; one left by a
  // killed run is never read and never in the way of the next. A signal
  // between the file's making and its registration would leave it
  // behind, so the handler waits until it knows the name.
  sigset_t interruptions, before;
  sigemptyset(&interruptions);
  AddInterruptionSignals(interruptions);
  sigprocmask(SIG_BLOCK, &interruptions, &before);
  std::string name;
  int fd = QXLST_FAULTABLE(kCreateTemporary, path,
                           CreateTemporaryAt(dir, TemporaryPrefix(), name));
  if (fd >= 0) {
    replacement.temporaryName = name;
    replacement.temporaryPath = directory + "/" + name;
    RegisterTemporaryFileAt(dir, replacement.temporaryName.c_str());
  }
  const int savedErrno = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = savedErrno;
  if (fd < 0) {
    CloseDirectory(replacement);
    errno = savedErrno;
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      return kInPlace;  // the directory refuses new names
    }
    if (errno == ENOENT || errno == ENOTDIR) return -1;
    throw IoError(errno, "creating", path);
  }
  return fd;
}

}  // namespace

std::string FinalPathOf(std::string_view path) {
  return FollowLinks(std::string(path));
}

bool SharedDirectoriesAllow(std::string_view path) {
  std::string name(path);
  for (int i = 0; i <= kMaxLinks; ++i) {
    if (!LinksAlongAreTrusted(name)) return false;
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) return true;  // a new file
    const Directory directory = DirectoryHolding(name);
    if (S_ISLNK(st.st_mode)) {
      if (!TrustedIn(directory, st.st_uid)) return false;
      if (!FollowOneLink(name)) return true;
      continue;
    }
    // Another user's file there, or a second name of some file: never
    // written in place, and never replaced.
    if (!TrustedIn(directory, st.st_uid)) return false;
    return !directory.shared || S_ISDIR(st.st_mode) || st.st_nlink == 1;
  }
  return true;
}

int OpenReplacement(std::string_view path, Replacement& replacement) {
  std::string given(path);
  if (!SharedDirectoriesAllow(given)) {
    replacement = Replacement{given, "", -1, ""};
    errno = EPERM;
    return -1;
  }
  // What the path leads to decides first, so that a device, a FIFO or a
  // descriptor link such as /dev/stdout is written where it points.
  struct stat reached;
  if (stat(given.c_str(), &reached) == 0 && !S_ISREG(reached.st_mode)) {
    replacement = Replacement{given, "", -1, ""};
    return OpenInPlace(given);
  }
  replacement.finalPath = FollowLinks(given);
  replacement.temporaryPath.clear();
  OldFile old = LookAt(replacement.finalPath);
  if (!old.replaceable) return OpenInPlace(given);
  if (old.exists && !Writable(replacement.finalPath)) return -1;
  const std::string directory = DirectoryOf(replacement.finalPath);
  if (StickyForUs(directory, old)) return OpenInPlace(given);

  // Every later step acts on this directory, whatever becomes of its name.
  int fd = OpenTemporaryIn(directory, given, replacement);
  if (fd == kInPlace) return OpenInPlace(given);
  if (fd < 0) return -1;
  if (!CopyAttributes(fd, old) ||
      (old.exists && !CopyExtendedAttributes(fd, replacement.finalPath,
                                             replacement.temporaryPath))) {
    // Never a listing of mkstemp's 0600, nor one with less of the old
    // file's ACL: written in place instead.
    close(fd);
    AbandonTemporaryFile(replacement);
    return OpenInPlace(given);
  }
  return fd;
}

namespace {

// The rename is durable only once the directory that holds the new name
// reaches the disk too. A file system that cannot flush a directory
// (EINVAL) keeps its names in its own way.
void FlushDirectory(std::string_view path, int directory) {
  int result;
  do {
    result = QXLST_FAULTABLE(kFlushDirectory, path, fsync(directory));
  } while (result != 0 && errno == EINTR);
  if (result != 0 && errno != EINVAL) {
    throw IoError(errno, "flushing the directory of", path);
  }
}

}  // namespace

void CommitReplacement(std::string_view path, Replacement& replacement) {
  if (replacement.temporaryPath.empty()) return;
  const std::string finalName = replacement.finalPath.substr(
      FolderPrefixOf(replacement.finalPath).size());
  const int dir = replacement.directory;
  const char* temporary = replacement.temporaryName.c_str();
  // A rename over yesterday's listing frees its blocks inside the rename;
  // swapping the two names and removing the old file after measured
  // faster. Without a file to swap with, or where the file system cannot
  // swap, it is the plain rename.
  bool exchanged = true;
  int result = QXLST_FAULTABLE(
      kExchange, path,
      renameat2(dir, temporary, dir, finalName.c_str(), RENAME_EXCHANGE));
  if (result != 0 && (errno == ENOENT || errno == EINVAL || errno == ENOSYS)) {
    exchanged = false;
    result = QXLST_FAULTABLE(
        kRename, path, renameat(dir, temporary, dir, finalName.c_str()));
  }
  if (result != 0) throw IoError(errno, "replacing", path);
  // What the swap took out must be the file that was looked at: a folder
  // made at the listing's name meanwhile goes back, as a rename would
  // have refused to replace it.
  struct stat old;
  if (exchanged && fstatat(dir, temporary, &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(old.st_mode)) {
    renameat2(dir, temporary, dir, finalName.c_str(), RENAME_EXCHANGE);
    throw IoError(EISDIR, "replacing", path);
  }
  // Yesterday's file now has the temporary name: it stays registered, so
  // that an interruption or a failure here removes it all the same. Held
  // open, it is freed on the helper thread, not inside the removal.
  if (exchanged) {
    FileHandle yesterdays = HoldOpen(dir, temporary);
    if (QXLST_FAULTABLE(kDeleteOld, path, unlinkat(dir, temporary, 0)) != 0) {
      throw IoError(errno, "removing the old file of", path);
    }
    CloseLater(std::move(yesterdays));
  }
  ForgetTemporaryFile();
  replacement.temporaryPath.clear();
  replacement.temporaryName.clear();
  FlushDirectory(path, replacement.directory);
  CloseDirectory(replacement);
}

void RemoveTemporaryFile(std::string_view path, Replacement& replacement) {
  if (replacement.temporaryPath.empty()) return;
  if (QXLST_FAULTABLE(kDeleteTemporary, path,
                      unlinkat(replacement.directory,
                               replacement.temporaryName.c_str(), 0)) != 0) {
    throw IoError(errno, "deleting", path);
  }
  ForgetTemporaryFile();
  replacement.temporaryPath.clear();
  replacement.temporaryName.clear();
  CloseDirectory(replacement);
}

void AbandonTemporaryFile(Replacement& replacement) noexcept {
  if (!replacement.temporaryPath.empty()) {
    ForgetTemporaryFile();
    unlinkat(replacement.directory, replacement.temporaryName.c_str(), 0);
    replacement.temporaryPath.clear();
    replacement.temporaryName.clear();
  }
  CloseDirectory(replacement);
}

int OpenNewFile(std::string_view path, Replacement& replacement) {
  std::string given(path);
  replacement = Replacement{given, "", -1, ""};
  // A tosser's inbound may be writable for all but readable for none.
  replacement.searchOnly = true;
  int fd = OpenTemporaryIn(DirectoryOf(given), given, replacement);
  if (fd == kInPlace) errno = EACCES;
  if (fd < 0) return -1;
  // mkstemp's 0600 would keep a tosser of another user from the file.
  if (!CopyAttributes(fd, OldFile{})) {
    const int error = errno;
    close(fd);
    AbandonTemporaryFile(replacement);
    throw IoError(error, "creating", path);
  }
  return fd;
}

namespace {

// Names a crowded folder may refuse before the run gives up.
constexpr int kMaxNewNames = 65536;

// Gives the temporary file the name, never taking it from a file that has
// it: 0, or -1 with errno set (EEXIST when the name is taken).
int LinkNewName(int directory, const char* temporary, const char* name) {
  if (renameat2(directory, temporary, directory, name, RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a hard link cannot replace either.
  if (linkat(directory, temporary, directory, name, 0) == 0) {
    return unlinkat(directory, temporary, 0);
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return -1;
  // Neither (FAT): a look before the rename, the best such a file system
  // allows.
  struct stat seen;
  if (fstatat(directory, name, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return renameat(directory, temporary, directory, name);
}

}  // namespace

std::string CommitNewFile(std::string_view path, Replacement& replacement,
                          std::string (*nextName)(std::string_view)) {
  std::string name = std::string(path.substr(FolderPrefixOf(path).size()));
  const std::string folder(FolderPrefixOf(path));
  for (int attempt = 0;; ++attempt) {
    if (QXLST_FAULTABLE(kName, path,
                        LinkNewName(replacement.directory,
                                    replacement.temporaryName.c_str(),
                                    name.c_str())) == 0) {
      break;
    }
    if (errno != EEXIST || attempt == kMaxNewNames) {
      throw IoError(errno, "naming", path);
    }
    name = nextName(name);
  }
  ForgetTemporaryFile();
  replacement.temporaryPath.clear();
  replacement.temporaryName.clear();
  // A folder that this user cannot read cannot be flushed either.
  if (!replacement.searchOnly) FlushDirectory(path, replacement.directory);
  CloseDirectory(replacement);
  return folder + name;
}
