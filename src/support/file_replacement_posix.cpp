#include "support/file_replacement.h"

#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <climits>
#include <vector>

#include "support/fault_injection.h"
#include "support/file_lock_posix.h"
#include "support/helper_thread.h"
#include "support/interruption.h"
#include "support/io_error.h"
#include "support/new_name_posix.h"
#include "support/path_facts.h"
#include "support/path_walk_posix.h"
#include "support/signals_posix.h"
#include "support/this_machine_posix.h"

namespace {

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
    const long pid = static_cast<long>(TemporaryMakerOf(entry->d_name, boot));
    if (pid == 0 || pid == getpid() || !ProcessHasEnded(pid)) continue;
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
// as mkstemp does by path; name is set to the name it made. Only its owner
// may open it until its attributes are copied.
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

OldFile LookAt(int folder, const std::string& name) {
  OldFile old;
  if (fstatat(folder, name.c_str(), &old.st, AT_SYMLINK_NOFOLLOW) != 0) {
    old.replaceable = errno == ENOENT;
    return old;
  }
  old.exists = true;
  old.replaceable = S_ISREG(old.st.st_mode) && old.st.st_nlink == 1;
  return old;
}

// How long a listing written in place waits for readers' locks, which any
// user who may read the file can take.
constexpr auto kReaderPatience = std::chrono::seconds(5);

std::string UserName(uid_t uid) {
  if (const passwd* entry = getpwuid(uid)) return entry->pw_name;
  return std::to_string(uid);
}

// A lock of an open file description names no process: the process is the
// one whose descriptor of the same file shows it (/proc/PID/fdinfo).
long ProcessHoldingLockOn(const struct stat& st) {
  char device[64];
  std::snprintf(device, sizeof device, " %02x:%02x:%llu ", major(st.st_dev),
                minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  long found = 0;
  while (dirent* entry = found == 0 ? readdir(proc) : nullptr) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos ||
        std::strtol(pid.c_str(), nullptr, 10) == getpid()) {
      continue;
    }
    const std::string fdinfo = "/proc/" + pid + "/fdinfo";
    DIR* infos = opendir(fdinfo.c_str());
    if (!infos) continue;
    while (dirent* info = found == 0 ? readdir(infos) : nullptr) {
      std::ifstream in(fdinfo + "/" + info->d_name);
      for (std::string line; found == 0 && std::getline(in, line);) {
        if (line.rfind("lock:", 0) == 0 &&
            (line + " ").find(device) != std::string::npos) {
          found = std::strtol(pid.c_str(), nullptr, 10);
        }
      }
    }
    closedir(infos);
  }
  closedir(proc);
  return found;
}

// Who holds the lock that stands in a writer's way, for the sysop who has
// to find it: "process 123 (less) of user nobody", or "another process"
// where the system does not tell.
std::string LockHolderOf(int fd, const struct flock& lock) {
  struct stat st;
  long pid = lock.l_pid > 0 ? lock.l_pid : 0;
  if (pid == 0 && fstat(fd, &st) == 0) pid = ProcessHoldingLockOn(st);
  if (pid == 0) return "another process";
  std::string holder = "process " + std::to_string(pid);
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (std::getline(comm, name) && !name.empty()) holder += " (" + name + ")";
  if (stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0) {
    holder += " of user " + UserName(st.st_uid);
  }
  return holder;
}

// The first lock in the way of a write lock: l_type F_WRLCK when a writer
// holds one, F_RDLCK when only readers do, F_UNLCK when none is left.
struct flock LockInTheWay(int fd) {
  struct flock lock = {};
  lock.l_whence = SEEK_SET;
  // Asked for a read lock, the kernel shows only the writers in its way.
  lock.l_type = F_RDLCK;
  if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
    return lock;
  }
  lock = {};
  lock.l_whence = SEEK_SET;
  lock.l_type = F_WRLCK;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) lock.l_type = F_WRLCK;
  return lock;
}

// Another run may be writing the same file by another name: the file is
// locked before it is emptied, so that the two never write it at once.
// A reader's lock holds the run back for a few seconds at most, since any
// user who may read the file can take one; where the file system has no
// locks, it is written as it always was.
bool LockForWriting(int fd, const std::string& path,
                    const InPlaceWait& wait, std::string& holder) {
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (;;) {
    const LockAttempt attempt = LockAttemptOf(SetWriteLock(fd));
    if (attempt == LockAttempt::kTaken) return true;
    if (attempt == LockAttempt::kUnsupported) return true;
    if (attempt == LockAttempt::kFailed) return false;
    const struct flock inTheWay = LockInTheWay(fd);
    if (inTheWay.l_type == F_UNLCK) continue;  // let go meanwhile
    const auto waited = std::chrono::steady_clock::now() - start;
    const bool readersOnly = inTheWay.l_type == F_RDLCK;
    if (readersOnly &&
        waited >= std::min<std::chrono::steady_clock::duration>(
                      kReaderPatience, wait.patience)) {
      if (wait.notice) {
        wait.notice("Only readers lock " + path + " (" +
               LockHolderOf(fd, inTheWay) +
               "): written in place all the same");
      }
      return true;
    }
    if (!readersOnly && waited > wait.patience) {
      holder = LockHolderOf(fd, inTheWay);
      errno = ETIMEDOUT;
      return false;
    }
    if (!told && inTheWay.l_type == F_WRLCK && wait.notice) {
      wait.notice("Waiting for " + LockHolderOf(fd, inTheWay) + ", which writes " +
             path + "...");
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Opens the file in place without waiting: a FIFO that no program reads
// is refused at once (ENXIO) instead of holding the run, and the
// directory's lock, forever. A regular file is judged on its descriptor
// (whatever took the name meanwhile) and emptied only once it is locked.
int OpenInPlace(const std::string& path, int folder, const std::string& name,
                int object, const InPlaceWait& wait,
                Replacement& replacement) {
  int fd;
  do {
    fd = object >= 0
             ? QXLST_FAULTABLE(kCreate, path,
                               ReopenDescriptor(object, O_WRONLY | O_NONBLOCK))
             : QXLST_FAULTABLE(
                   kCreate, path,
                   openat(folder, name.c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK |
                              O_NOFOLLOW,
                          0666));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  bool ready = fstat(fd, &st) == 0;
  // What took the name meanwhile is judged as the walk judged the name.
  if (ready && object < 0 && FileRefused(SharedFolderAt(folder), st)) {
    ready = false;
    errno = EPERM;
  }
  // A FIFO keeps O_NONBLOCK: its writes wait in poll, for at most
  // kStalledWriteSeconds, so that a reader that never reads cannot hold
  // the run and its directory's lock. A pipe reached through /dev/stdout
  // is the caller's own, read at the caller's pace.
  const bool stream = ready && object < 0 && S_ISFIFO(st.st_mode);
  if (ready && !stream) {
    const int flags = fcntl(fd, F_GETFL);
    ready = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  }
  if (ready && S_ISREG(st.st_mode)) {
    ready = LockForWriting(fd, path, wait, replacement.lockHolder) &&
            ftruncate(fd, 0) == 0;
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
// The name was just seen as a regular file; AT_SYMLINK_NOFOLLOW would
// make older kernels' C libraries look at the mode bits alone, not the ACL.
bool Writable(int folder, const std::string& name) {
  return faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new file gets the old one's permission bits, and its owner and group
// where the process may give them (the group alone, where only that); a new
// listing gets 0666 less the umask. False when the bits cannot be set.
// Last of all, so that nobody the old file's ACL shuts out can open the
// new one in between.
bool CopyOwnerAndMode(int fd, const OldFile& old) {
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
// lose access and the owning group would gain the mask's rights. The old
// file is the one looked at, reached from the folder's descriptor. False
// when they cannot be read or set, or the name now holds another file.
bool CopyExtendedAttributes(int fd, int folder, const std::string& name,
                            const OldFile& old) {
  // A file the run may write but not read has its names read all the
  // same, through a descriptor open for writing.
  FileHandle from;
  for (const int access : {O_RDONLY, O_WRONLY}) {
    from.Reset(openat(folder, name.c_str(),
                      access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (from.IsOpen() || errno != EACCES) break;
  }
  struct stat st;
  if (!from.IsOpen() || fstat(from.fd(), &st) != 0 ||
      st.st_dev != old.st.st_dev || st.st_ino != old.st.st_ino) {
    return false;
  }
  return attr_copy_fd(name.c_str(), from.fd(), name.c_str(), fd,
                      CopiedAttribute, nullptr) == 0;
}

// In a directory with the sticky bit only the owners of the file or the
// directory may rename over the file: for anyone else it is written in
// place, as it always was.
bool StickyForUs(int folder, const OldFile& old) {
  struct stat st;
  uid_t us = geteuid();
  return old.exists && us != 0 && old.st.st_uid != us &&
         fstat(folder, &st) == 0 && (st.st_mode & S_ISVTX) != 0 &&
         st.st_uid != us;
}

// What OpenTemporaryIn returns when the directory lets the run write its
// files but not make new names there.
constexpr int kInPlace = -2;

// Opens the folder found by the walk and makes the temporary file in it,
// as Replacement describes: the descriptor; kInPlace when the directory
// cannot be read or refuses new names; -1 with errno set when it is gone.
// Throws IoError naming path for any other failure.
int OpenTemporaryIn(int folder, const std::string& path,
                    Replacement& replacement) {
  int dir = QXLST_FAULTABLE(
      kOpenDirectory, path,
      openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir < 0 && errno == EACCES && replacement.searchOnly) {
    dir = fcntl(folder, F_DUPFD_CLOEXEC, 0);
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
  int fd;
  {
    InterruptionsHeld held;
    std::string name;
    fd = QXLST_FAULTABLE(kCreateTemporary, path,
                         CreateTemporaryAt(dir, TemporaryPrefix(), name));
    if (fd >= 0) {
      replacement.temporaryName = name;
      replacement.temporaryPath =
          std::string(FolderPrefixOf(replacement.finalPath)) + name;
      RegisterTemporaryFileAt(dir, replacement.temporaryName.c_str());
    }
  }
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      return kInPlace;  // the directory refuses new names
    }
    if (errno == ENOENT || errno == ENOTDIR) return -1;
    throw IoError(errno, "creating", path);
  }
  return fd;
}

// Walks path, counted as one file operation: the run's refusal where it
// cannot start.
WalkedPath Walk(std::string_view path, WalkTarget target) {
  if (QXLST_FAULTABLE(kWalk, path, 0) != 0) {
    WalkedPath failed;
    failed.error = errno;
    return failed;
  }
  return WalkPath(path, target);
}

// Where a name that a walk met as a file became a link meanwhile, the
// walk is made again and judges it; a name that keeps changing is given up.
constexpr int kWalkAttempts = 5;

// One attempt of OpenReplacement on what the walk found; kWalkAgain when
// the name changed under it.
constexpr int kWalkAgain = -3;

int OpenWalked(const std::string& given, WalkedPath& walked,
               Replacement& replacement, const InPlaceWait& wait) {
  CloseDirectory(replacement);
  replacement = Replacement{};
  replacement.finalPath = given;
  if (walked.refused) {
    errno = EPERM;
    return -1;
  }
  if (walked.error != 0) {
    errno = walked.error;
    return -1;
  }
  // What /proc's link reached (/dev/stdout) is written where it is.
  if (walked.object.IsOpen()) {
    return OpenInPlace(given, -1, "", walked.object.fd(), wait, replacement);
  }
  replacement.finalPath = walked.spelt;
  replacement.finalName = walked.name;
  const int folder = walked.folder.fd();
  const OldFile old = LookAt(folder, walked.name);
  if (old.exists && S_ISLNK(old.st.st_mode)) return kWalkAgain;
  // What took a name that the walk found free, or judged, meanwhile.
  const SharedFolder shared = SharedFolderAt(folder);
  if (old.exists && FileRefused(shared, old.st)) {
    errno = EPERM;
    return -1;
  }
  // A name of a shared folder that was free is taken without replacing
  // what another user may have put there since.
  replacement.takeFreeName = shared.shared && !old.exists;
  // Written in place, the file is removed on a night without files by its
  // name in this folder.
  auto inPlace = [&] {
    CloseDirectory(replacement);
    replacement.directory = walked.folder.Release();
    const int fd =
        OpenInPlace(given, folder, walked.name, -1, wait, replacement);
    return fd < 0 && errno == ELOOP ? kWalkAgain : fd;
  };
  if (!old.replaceable) return inPlace();
  if (old.exists && !Writable(folder, walked.name)) return -1;
  if (StickyForUs(folder, old)) return inPlace();

  // Every later step acts on this directory, whatever becomes of its name.
  const int fd = OpenTemporaryIn(folder, given, replacement);
  if (fd == kInPlace) return inPlace();
  if (fd < 0) return -1;
  if ((old.exists &&
       !CopyExtendedAttributes(fd, replacement.directory, walked.name, old)) ||
      !CopyOwnerAndMode(fd, old)) {
    // Never a listing of mkstemp's 0600, nor one with less of the old
    // file's ACL: written in place instead.
    close(fd);
    AbandonTemporaryFile(replacement);
    return inPlace();
  }
  return fd;
}

}  // namespace

std::string FinalPathOf(std::string_view path) {
  WalkedPath walked = WalkPath(path);
  return walked.object.IsOpen() ? std::string(path) : walked.spelt;
}

bool SharedDirectoriesAllow(std::string_view path) {
  return !WalkPath(path).refused;
}

bool SharedDirectoriesAllowFolder(std::string_view folder) {
  return !WalkPath(folder, WalkTarget::kFolder).refused;
}

int OpenReplacement(std::string_view path, Replacement& replacement,
                    const InPlaceWait& wait) {
  const std::string given(path);
  for (int attempt = 0;; ++attempt) {
    WalkedPath walked = Walk(given, WalkTarget::kFile);
    const int fd = OpenWalked(given, walked, replacement, wait);
    if (fd != kWalkAgain) return fd;
    if (attempt + 1 == kWalkAttempts) {
      CloseDirectory(replacement);
      errno = ELOOP;
      return -1;
    }
  }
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
  if (replacement.temporaryPath.empty()) {
    CloseDirectory(replacement);
    return;
  }
  const std::string& finalName = replacement.finalName;
  const int dir = replacement.directory;
  const char* temporary = replacement.temporaryName.c_str();
  // A rename over yesterday's listing frees its blocks inside the rename;
  // swapping the two names and removing the old file after measured
  // faster. Without a file to swap with, or where the file system cannot
  // swap, it is the plain rename.
  bool exchanged = !replacement.takeFreeName;
  int result = QXLST_FAULTABLE(
      kExchange, path,
      renameat2(dir, temporary, dir, finalName.c_str(),
                exchanged ? RENAME_EXCHANGE : RENAME_NOREPLACE));
  if (result != 0 && !exchanged && errno == EEXIST) {
    throw IoError(errno, "replacing", path,
                  "another file took its free name meanwhile, in a directory "
                  "shared by all");
  }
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
}

void RemoveListedFile(std::string_view path, Replacement& replacement) {
  // The name in the folder that the walk found: whatever took the name
  // meanwhile, a link is removed as a link, never followed.
  struct stat st;
  const int folder = replacement.directory;
  const bool regular =
      folder >= 0 && !replacement.finalName.empty() &&
      fstatat(folder, replacement.finalName.c_str(), &st,
              AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode);
  if (regular &&
      QXLST_FAULTABLE(kDelete, path,
                      unlinkat(folder, replacement.finalName.c_str(), 0)) != 0) {
    throw IoError(errno, "deleting", path);
  }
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
  const std::string given(path);
  const std::string folderPath = DirectoryOf(given);
  CloseDirectory(replacement);
  replacement = Replacement{};
  replacement.finalPath = given;
  // The folder is judged as a listing's path is: a link of another user
  // in a shared folder never chooses where a packet lands.
  WalkedPath walked = Walk(folderPath, WalkTarget::kFolder);
  if (walked.refused || walked.error != 0 || !walked.folder.IsOpen()) {
    errno = walked.refused ? EPERM : walked.error != 0 ? walked.error : ENOTDIR;
    return -1;
  }
  // A tosser's inbound may be writable for all but readable for none.
  replacement.searchOnly = true;
  int fd = OpenTemporaryIn(walked.folder.fd(), given, replacement);
  if (fd == kInPlace) errno = EACCES;
  if (fd < 0) return -1;
  // mkstemp's 0600 would keep a tosser of another user from the file.
  if (!CopyOwnerAndMode(fd, OldFile{})) {
    const int error = errno;
    close(fd);
    AbandonTemporaryFile(replacement);
    throw IoError(error, "creating", path);
  }
  return fd;
}

namespace {

// Gives the temporary file the name, never taking it from a file that has
// it: 0, or -1 with errno set (EEXIST when the name is taken). folder is
// the path's folder prefix, for the reports.
int LinkNewName(int directory, const char* temporary, const char* name,
                std::string_view folder) {
  if (!NoReplaceIsTheClientsOwn(directory)) {
    if (renameat2(directory, temporary, directory, name, RENAME_NOREPLACE) ==
        0) {
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return -1;
  }
  // A file system without the flag, or SMB: a hard link cannot replace
  // either, and an SMB server makes it only where no name is.
  if (linkat(directory, temporary, directory, name, 0) == 0) {
    return unlinkat(directory, temporary, 0);
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  // Neither (exFAT, FAT, an SMB server without links): a look and a rename
  // under the name's claim, which keeps every other run off the name.
  return NameUnderClaim(directory, temporary, name, folder);
}

}  // namespace

std::string CommitNewFile(std::string_view path, Replacement& replacement,
                          std::string (*nextName)(std::string_view)) {
  const std::string given = TakeNewName(
      path, nextName, [&](const std::string& folder, const std::string& name) {
        return LinkNewName(replacement.directory,
                           replacement.temporaryName.c_str(), name.c_str(),
                           folder);
      });
  ForgetTemporaryFile();
  replacement.temporaryPath.clear();
  replacement.temporaryName.clear();
  // A folder that this user cannot read cannot be flushed either.
  if (!replacement.searchOnly) FlushDirectory(path, replacement.directory);
  CloseDirectory(replacement);
  return given;
}

int MoveAside(std::string_view from, std::string_view to) {
  const std::string source(from);
  const std::string target(to);
  return QXLST_FAULTABLE(kRename, from,
                         ::rename(source.c_str(), target.c_str())) == 0
             ? 0
             : errno;
}
