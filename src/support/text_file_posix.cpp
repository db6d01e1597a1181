// The text files' system calls on Linux and other POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/fault_injection.h"
#include "support/text_file.h"
#include "support/text_file_system.h"

namespace {

// Call this only after a stat call has succeeded: known is set to true whatever st holds.
FileIdentity IdentityOf(const struct stat& st) {
  return {true, static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino), S_ISREG(st.st_mode)};
}

}  // namespace

// No POSIX file refuses a second opener: nothing to wait for.
OpenResult OpenSource(const std::string& path, FileKinds kinds, WhileHeld,
                      OpenedSource& opened) {
  // O_NONBLOCK lets the open of a FIFO return at once, to be refused; it
  // is cleared again before anything is read. A FIFO that is accepted is
  // waited for, as a program that reads it expects.
  const bool checked =
      kinds == FileKinds::kRereadable || kinds == FileKinds::kRegularOnly;
  const int flags = O_RDONLY | O_CLOEXEC | (checked ? O_NONBLOCK : 0);
  // Opening a serial line can wait for its carrier: a device is refused
  // before it is opened, and again below should it appear meanwhile.
  struct stat before;
  if (kinds == FileKinds::kNoCharacterDevice &&
      stat(path.c_str(), &before) == 0 && S_ISCHR(before.st_mode)) {
    return {OpenOutcome::kCharacterDevice};
  }
  int fd;
  do {
    fd = QXLST_FAULTABLE(kOpen, path, open(path.c_str(), flags));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return SystemError(errno);
  struct stat st;
  OpenResult result;
  if (fstat(fd, &st) != 0) {
    result = SystemError(errno);
  } else if (S_ISDIR(st.st_mode)) {
    result = SystemError(EISDIR);
  } else if (kinds == FileKinds::kNoCharacterDevice && S_ISCHR(st.st_mode)) {
    result = {OpenOutcome::kCharacterDevice};
  } else if (kinds == FileKinds::kRegularOnly && !S_ISREG(st.st_mode)) {
    result = {OpenOutcome::kNotRegular};
  } else if (kinds == FileKinds::kRereadable && !S_ISREG(st.st_mode) &&
             !S_ISBLK(st.st_mode)) {
    result = {OpenOutcome::kNotRereadable};
  } else if (checked && fcntl(fd, F_SETFL, 0) != 0) {
    result = SystemError(errno);
  }
  if (!result.opened()) {
    close(fd);
    return result;
  }
  opened.fd = fd;
  opened.identity = IdentityOf(st);
  opened.seekable = S_ISREG(st.st_mode);
  opened.size = opened.seekable ? static_cast<std::uint64_t>(st.st_size) : 0;
  return result;
}

long ReadBytes(int fd, char* into, std::size_t size) {
  ssize_t n;
  do {
    n = read(fd, into, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

// pread leaves the descriptor's offset alone, so ReadBytes goes on where it was.
long ReadBytesAt(int fd, char* into, std::size_t size, std::int64_t offset) {
  ssize_t n;
  do {
    n = pread(fd, into, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

// A FIFO listing is written without blocking (see OpenInPlace):
// a write it cannot take now waits for room, at most kStalledWriteSeconds
// for each stretch without any.
long WriteBytes(int fd, const char* bytes, std::size_t size) {
  for (;;) {
    const ssize_t n = write(fd, bytes, size);
    if (n >= 0 || (errno != EINTR && errno != EAGAIN)) {
      return static_cast<long>(n);
    }
    if (errno == EINTR) continue;
    struct pollfd room = {fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&room, 1, kStalledWriteSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) errno = ETIMEDOUT;
    if (ready <= 0) return -1;
  }
}

// Not retried on EINTR, unlike the calls above: Linux has freed the number by then, and a second
// close could hit a descriptor opened since.
int CloseDescriptor(int fd) { return close(fd); }

int SyncData(int fd) {
  int result;
  do {
    result = fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

int CreateTarget(const std::string& path, Creation creation) {
  const int flags = creation == Creation::kExclusive
                        ? O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
                        : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  int fd;
  do {
    // The process's umask takes bits away from 0666.
    fd = QXLST_FAULTABLE(kCreate, path, open(path.c_str(), flags, 0666));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

namespace {

int CreateSpoolIn(const std::string& folder) {
  int fd;
#ifdef O_TMPFILE
  do {
    fd = open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  // A file system without nameless files: a name, given up at once.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    return fd;
  }
#endif
  std::string name = folder + "/.qxlst-spool-XXXXXX";
  fd = mkstemp(name.data());
  if (fd < 0) return -1;
  if (unlink(name.c_str()) != 0) {
    // A share that keeps an open file's name (SMB) is no place for it.
    const int error = errno;
    close(fd);
    unlink(name.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

int CreateSpool(const std::string& folder) {
  const int fd = CreateSpoolIn(folder);
  if (fd >= 0) return fd;
  const int error = errno;
  const char* temporary = std::getenv("TMPDIR");
  const int second = CreateSpoolIn(temporary && *temporary ? temporary : "/tmp");
  if (second < 0) errno = error;
  return second;
}

FileIdentity IdentityOfDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  return IdentityOf(st);
}

FileIdentity IdentityAtPath(const std::string& path) {
  struct stat st;
  // stat follows links, so a link and its target get the same identity.
  if (stat(path.c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

bool IsRegularFileItself(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int RemoveName(const std::string& path) { return unlink(path.c_str()); }

bool ClearFileName(std::string_view path) {
  struct stat st;
  std::string name(path);
  // Only ENOENT proves the name free; after any other error, such as EACCES, it counts as taken.
  if (lstat(name.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return false;
  return QXLST_FAULTABLE(kDelete, path, unlink(name.c_str())) == 0;
}
