/*
 * Asks the system for the boot id and host name once per process and keeps each answer, empty on
 * failure, for later callers; a process check asks the kernel anew.
 */
#include "support/this_machine_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

const std::string& BootId() {
  static const std::string id = [] {
    char text[64] = {};
    int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    std::string raw(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    raw.erase(std::remove(raw.begin(), raw.end(), '-'), raw.end());
    return raw.size() >= 8 ? raw.substr(0, 8) : std::string();
  }();
  return id;
}

const std::string& HostName() {
  static const std::string name = [] {
    char text[256] = {};
    if (gethostname(text, sizeof text - 1) != 0) return std::string();
    return std::string(text);
  }();
  return name;
}

bool ProcessHasEnded(long pid) {
  // kill takes zero and negative numbers for process groups, and a number too big for pid_t could
  // name another process after the cast.
  if (pid <= 0 || static_cast<pid_t>(pid) != pid) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
