#include "support/directory_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "support/fault_injection.h"
#include "support/file_lock_posix.h"
#include "support/interruption.h"
#include "support/signals_posix.h"
#include "support/this_machine_posix.h"

namespace {

constexpr char kName[] = ".qxlst.lock";
static_assert(kLockFileName == kName);

constexpr std::chrono::milliseconds kPollInterval{50};
// A record without its held-by line may be one still being written (or
// one that a run killed in the middle left): live this long after the
// file's last change, a killed run's after that.
constexpr time_t kRecordSeconds = 10;

// Open while the lock is held: closing it would drop the lock.
int lockFd = -1;

// How this directory's file system gives a whole new lock file its name;
// learned at the first refusal, so that a waiting run stops asking.
enum class Naming { kLink, kRename, kExclusiveMaking };
Naming naming = Naming::kLink;

// The new lock file's own name until it has kName, as
// ".qxlst.lock.<pid>-<random>"; in static storage for the signal handler.
char asideName[sizeof kName + 40];

void Sleep(std::chrono::milliseconds interval) {
  struct timespec ts = {0, static_cast<long>(interval.count()) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// What a lock file says of the run that made it.
struct Holder {
  long pid = 0;
  std::string host;
  std::string boot;
  std::string way;  // "lock", "file", or empty: no record (yet)
  uid_t owner = 0;
  time_t changed = 0;
  bool readable = true;
};

std::string UserName(uid_t uid) {
  if (const passwd* entry = getpwuid(uid)) return entry->pw_name;
  return std::to_string(uid);
}

Holder ReadHolder(int fd) {
  Holder holder;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    holder.owner = st.st_uid;
    holder.changed = st.st_mtime;
  }
  char buffer[1024];
  ssize_t n = pread(fd, buffer, sizeof buffer, 0);
  std::string_view text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a record still being written
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string_view key = line.substr(0, blank);
    std::string value(line.substr(blank + 1));
    if (key == "pid") {
      holder.pid = std::strtol(value.c_str(), nullptr, 10);
    } else if (key == "host") {
      holder.host = value;
    } else if (key == "boot") {
      holder.boot = value;
    } else if (key == "held-by") {
      holder.way = value;
    }
  }
  return holder;
}

// For the sysop who has to find the other run, or the file.
std::string Describe(const Holder& holder) {
  const std::string whose = "of user " + UserName(holder.owner);
  if (!holder.readable) {
    return std::string(kName) + " " + whose + ", which this user cannot read";
  }
  if (holder.way.empty()) {
    return std::string(kName) + " " + whose + ", which names no run";
  }
  return "process " + std::to_string(holder.pid) + " " + whose + " on host " +
         holder.host + ", in " + kName;
}

// Only a record that names this machine, this boot and a process that has
// ended is known to be a killed run's, or one that has gone unfinished too
// long; anything else may be live. Whole seconds: "more than 10" waits 10
// at least.
bool Ended(const Holder& holder) {
  if (holder.way.empty()) {
    return time(nullptr) - holder.changed > kRecordSeconds;
  }
  return !holder.boot.empty() && holder.boot == BootId() &&
         !holder.host.empty() && holder.host == HostName() &&
         (holder.pid == getpid() || ProcessHasEnded(holder.pid));
}

bool SameAsName(int fd) {
  struct stat held, named;
  return fstat(fd, &held) == 0 &&
         fstatat(AT_FDCWD, kName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Whoever may write the directory may take over a file that a killed run
// left: root's goes to the directory's owner, and a shared directory's
// group may open it.
void ShareWithDirectoryWriters(int fd) {
  struct stat dir;
  if (stat(".", &dir) != 0) return;
  const bool groupWrites = (dir.st_mode & S_IWGRP) != 0;
  int ignored = 0;
  if (geteuid() == 0 && dir.st_uid != 0) {
    ignored = fchown(fd, dir.st_uid, dir.st_gid);
  } else if (groupWrites) {
    ignored = fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
  }
  if (groupWrites) ignored = fchmod(fd, 0660);
  (void)ignored;
}

int WriteRecord(int fd, std::string_view way) {
  std::string record =
      "qxlst's lock on this directory: remove it only when no qxlst run is "
      "going on\npid " +
      std::to_string(getpid()) + "\nhost " + HostName() + "\nboot " +
      BootId() + "\nheld-by " + std::string(way) + "\n";
  if (ftruncate(fd, 0) != 0) return -1;
  ssize_t n = pwrite(fd, record.data(), record.size(), 0);
  if (n == static_cast<ssize_t>(record.size())) return 0;
  if (n >= 0) errno = ENOSPC;
  return -1;
}

// One look at the lock file.
struct Step {
  enum Kind { kHeld, kBusy, kAgain, kNoLock } kind;
  std::string detail;
};

Step NoLock(std::string_view doing, int error) {
  return {Step::kNoLock,
          std::string(doing) + " " + kName + ": " + std::strerror(error)};
}

Step Busy(const Holder& holder) { return {Step::kBusy, Describe(holder)}; }

std::string NotALockFileDetail() {
  std::string detail(kLockFileName);
  detail.append(" is a link, a folder or a device, not qxlst's lock file: "
                "remove it");
  return detail;
}

Step NotALockFile() { return {Step::kNoLock, NotALockFileDetail()}; }

Step Hold(int fd, std::string_view way) {
  if (QXLST_FAULTABLE(kLock, kName, WriteRecord(fd, way)) != 0) {
    const int error = errno;
    if (SameAsName(fd)) unlinkat(AT_FDCWD, kName, 0);
    close(fd);
    return NoLock("cannot write", error);
  }
  lockFd = fd;
  RegisterLockFile(kName);
  return {Step::kHeld, {}};
}

// A killed run's file goes, so that the making can be tried again; one
// that this user may not remove ends the run, named.
Step RemoveEnded(int fd, const Holder& holder) {
  if (SameAsName(fd) && unlinkat(AT_FDCWD, kName, 0) != 0) {
    const int error = errno;
    close(fd);
    return {Step::kNoLock, Describe(holder) +
                               " was left by a run that has ended, and this "
                               "user cannot remove it: " +
                               std::strerror(error)};
  }
  close(fd);
  return {Step::kAgain, {}};
}

// Locked: the file is ours once it is still the one named (its last holder
// may have removed it before we had it), unless a run without locks holds
// it by its making or its record is still being written. One left
// unfinished goes, as a killed run's of the other way would.
Step TakeLocked(int fd) {
  if (!SameAsName(fd)) {
    close(fd);
    return {Step::kAgain, {}};
  }
  Holder holder = ReadHolder(fd);
  if (holder.way == "file" || holder.way.empty()) {
    if (!Ended(holder)) {
      close(fd);
      return Busy(holder);
    }
    if (holder.way.empty()) return RemoveEnded(fd, holder);
  }
  return Hold(fd, "lock");
}

// Without locks, the file's existence is the lock.
Step JudgeWithoutLocks(int fd) {
  Holder holder = ReadHolder(fd);
  if (!Ended(holder)) {
    close(fd);
    return Busy(holder);
  }
  return RemoveEnded(fd, holder);
}

// Another user's file, which this user cannot open to lock: live while a
// lock is on it or its record may name a live run.
Step ExamineForeign() {
  int fd = open(kName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {Step::kAgain, {}};
    Holder holder;
    holder.readable = false;
    struct stat st;
    if (lstat(kName, &st) == 0) holder.owner = st.st_uid;
    return Busy(holder);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NotALockFile();
  }
  Holder holder = ReadHolder(fd);
  bool ended;
  switch (TestWriteLock(fd)) {
    case LockAttempt::kTaken:  // nobody holds a lock on it
      ended = (holder.way != "file" && !holder.way.empty()) || Ended(holder);
      break;
    case LockAttempt::kBusy:
      ended = false;
      break;
    default:
      ended = Ended(holder);
      break;
  }
  if (!ended) {
    close(fd);
    return Busy(holder);
  }
  return RemoveEnded(fd, holder);
}

// A file found under the name: locked and checked, or judged without locks.
Step OpenExisting() {
  int fd = open(kName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {Step::kAgain, {}};
    if (errno == EACCES || errno == EPERM) return ExamineForeign();
    if (errno == ELOOP || errno == EISDIR || errno == ENXIO) {
      return NotALockFile();
    }
    return NoLock("cannot open", errno);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NotALockFile();
  }
  const int result = QXLST_FAULTABLE(kLock, kName, SetWriteLock(fd));
  const int error = errno;
  switch (LockAttemptOf(result)) {
    case LockAttempt::kTaken:
      return TakeLocked(fd);
    case LockAttempt::kBusy: {
      Holder holder = ReadHolder(fd);
      close(fd);
      return Busy(holder);
    }
    case LockAttempt::kUnsupported:
      return JudgeWithoutLocks(fd);
    case LockAttempt::kFailed:
      break;
  }
  close(fd);
  return NoLock("cannot lock", error);
}

// Makes the new lock file under a name of this run's, as mkstemp does.
int CreateAside() {
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<std::uint64_t>(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(asideName, sizeof asideName, "%s.%ld-%012llx", kName,
                  static_cast<long>(getpid()),
                  static_cast<unsigned long long>(random() >> 16));
    int fd = open(
        asideName,
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void DropAside(int fd) {
  unlinkat(AT_FDCWD, asideName, 0);
  ForgetLockFile();
  close(fd);
}

// A link, or a rename, that never replaces: one road or the other is
// missing on some file systems (no hard links on FAT and some network
// shares; no RENAME_NOREPLACE on older kernels and many others).
bool NamingRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == EINVAL ||
         error == ENOSYS;
}

int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// Gives the aside file kName without replacing a file there: 0, or -1
// with errno (EEXIST: the name is taken; ENOSYS: this file system can
// only make the file under its name).
int NameAside() {
  if (naming == Naming::kLink) {
    const int linked = QXLST_FAULTABLE(
        kLock, kName, linkat(AT_FDCWD, asideName, AT_FDCWD, kName, 0));
    if (linked == 0) {
      // Only a stray name is left if this fails; the lock is whole.
      unlinkat(AT_FDCWD, asideName, 0);
      return 0;
    }
    if (!NamingRefused(errno)) return -1;
    naming = Naming::kRename;
  }
  if (naming == Naming::kRename) {
    if (QXLST_FAULTABLE(kLock, kName, RenameNoReplace(asideName, kName)) == 0) {
      return 0;
    }
    if (!NamingRefused(errno)) return -1;
    naming = Naming::kExclusiveMaking;
  }
  errno = ENOSYS;
  return -1;
}

// The lock file is made whole before it has its name, so that nobody ever
// finds it without its record: written aside, then named. A run that can
// lock takes the lock first, so that nobody finds it unlocked either.
// Nothing when the name is taken or cannot be given this way.
std::optional<Step> MakeAndName() {
  int fd;
  {
    InterruptionsHeld held;
    fd = QXLST_FAULTABLE(kLock, kName, CreateAside());
    if (fd >= 0) RegisterLockFile(asideName);
  }
  if (fd < 0) return NoLock("cannot create", errno);
  ShareWithDirectoryWriters(fd);
  const int result = QXLST_FAULTABLE(kLock, kName, SetWriteLock(fd));
  const int lockError = errno;
  std::string_view way = "lock";
  switch (LockAttemptOf(result)) {
    case LockAttempt::kTaken:
      break;
    case LockAttempt::kUnsupported:
      way = "file";
      break;
    case LockAttempt::kBusy:  // nobody else knows the name: as a failure
    case LockAttempt::kFailed:
      DropAside(fd);
      return NoLock("cannot lock", lockError);
  }
  if (QXLST_FAULTABLE(kLock, kName, WriteRecord(fd, way)) != 0) {
    const int error = errno;
    DropAside(fd);
    return NoLock("cannot write", error);
  }
  {
    InterruptionsHeld held;
    if (NameAside() == 0) {
      RegisterLockFile(kName);
      lockFd = fd;
      return Step{Step::kHeld, {}};
    }
  }
  const int error = errno;
  DropAside(fd);
  if (error == EEXIST || error == ENOSYS) return std::nullopt;
  return NoLock("cannot create", error);
}

// Where the file can only be made under its name, its making is exclusive
// and the record follows; a record missing meanwhile counts as live.
Step MakeInPlace() {
  int fd = QXLST_FAULTABLE(
      kLock, kName,
      open(kName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
           0600));
  if (fd < 0) {
    if (errno != EEXIST) return NoLock("cannot create", errno);
    return OpenExisting();
  }
  ShareWithDirectoryWriters(fd);
  const int result = QXLST_FAULTABLE(kLock, kName, SetWriteLock(fd));
  const int error = errno;
  const LockAttempt attempt = LockAttemptOf(result);
  switch (attempt) {
    case LockAttempt::kTaken:
      return Hold(fd, "lock");
    case LockAttempt::kUnsupported:
      return Hold(fd, "file");
    case LockAttempt::kBusy:  // another run locked it before us, and lets go
    case LockAttempt::kFailed:
      break;
  }
  // Our own new file goes again while nobody has written to it.
  struct stat now;
  if (fstat(fd, &now) == 0 && now.st_size == 0 && SameAsName(fd)) {
    unlinkat(AT_FDCWD, kName, 0);
  }
  close(fd);
  if (attempt == LockAttempt::kBusy) return {Step::kAgain, {}};
  return NoLock("cannot lock", error);
}

Step TryOnce() {
  if (naming != Naming::kExclusiveMaking) {
    if (std::optional<Step> made = MakeAndName()) return *made;
  }
  if (naming == Naming::kExclusiveMaking) return MakeInPlace();
  return OpenExisting();
}

}  // namespace

LockOutcome LockCurrentDirectory(std::chrono::milliseconds patience,
                                 const std::function<void()>& onWait) {
  if (lockFd >= 0) return {LockResult::kLocked, {}};
  const auto deadline = std::chrono::steady_clock::now() + patience;
  bool waiting = false;
  int againInARow = 0;
  for (;;) {
    Step step = TryOnce();
    if (step.kind == Step::kHeld) return {LockResult::kLocked, {}};
    if (step.kind == Step::kNoLock) return {LockResult::kNoLock, step.detail};
    // A file removed under our hands is tried again at once, a few times.
    if (step.kind == Step::kAgain && ++againInARow < 10) continue;
    againInARow = 0;
    if (!waiting) {
      onWait();
      waiting = true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return {LockResult::kGaveUp, step.detail};
    }
    Sleep(kPollInterval);
  }
}

void ReleaseDirectoryLock() {
  if (lockFd < 0) return;
  ForgetLockFile();
  if (SameAsName(lockFd)) unlinkat(AT_FDCWD, kName, 0);
  close(lockFd);
  lockFd = -1;
}

std::string ForeseenLockFailure() {
  struct stat st;
  if (lstat(kName, &st) != 0 || S_ISREG(st.st_mode)) return "";
  return NotALockFileDetail();
}
