#include "support/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "support/fault_injection.h"

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

// Open for the rest of the process: closing it would drop the lock.
int lockFd = -1;

void Sleep(std::chrono::milliseconds interval) {
  struct timespec ts = {0, static_cast<long>(interval.count()) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

LockResult LockCurrentDirectory(std::chrono::milliseconds patience,
                                const std::function<void()>& onWait) {
  if (lockFd >= 0) return LockResult::kLocked;
  int fd = QXLST_FAULTABLE(kLock, ".",
                           open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return LockResult::kNoLock;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  bool waiting = false;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      close(fd);
      return LockResult::kNoLock;
    }
    if (!waiting) {
      onWait();
      waiting = true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return LockResult::kGaveUp;
    }
    Sleep(kPollInterval);
  }
  lockFd = fd;
  return LockResult::kLocked;
}
