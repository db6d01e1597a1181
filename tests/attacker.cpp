// A helper of the real-life tests: another local user of the board's
// machine, racing or holding up a run. Started as root, it becomes the
// user named first, says "ready" on standard output, and keeps at its work
// until SIGTERM or 120 seconds; then says what it got and ends.
//
//   qxlst_attacker USER link TARGET NAME      symlink() and unlink() NAME
//   qxlst_attacker USER hardlink TARGET NAME  link() and unlink() NAME
//   qxlst_attacker USER watch FOLDER          opens every temporary made
//                                             there for reading; says how
//                                             many it could open
//   qxlst_attacker USER readlock FILE         holds a read lock on FILE
//   qxlst_attacker USER writelock FILE        holds a write lock on FILE
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t stopped = 0;

void Stop(int) { stopped = 1; }

bool Running() {
  static const auto end =
      std::chrono::steady_clock::now() + std::chrono::seconds(120);
  return !stopped && std::chrono::steady_clock::now() < end;
}

bool BecomeUser(const char* name) {
  const passwd* user = getpwnam(name);
  return user != nullptr && setgroups(0, nullptr) == 0 &&
         setgid(user->pw_gid) == 0 && setuid(user->pw_uid) == 0;
}

void Ready() {
  std::puts("ready");
  std::fflush(stdout);
}

void Plant(bool hard, const char* target, const char* name) {
  Ready();
  while (Running()) {
    const int made = hard ? link(target, name) : symlink(target, name);
    if (made == 0) unlink(name);
  }
}

// Every temporary file made in folder, opened the moment it appears.
void Watch(const char* folder) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder, IN_CREATE) < 0) {
    std::printf("cannot watch %s: %s\n", folder, std::strerror(errno));
    return;
  }
  Ready();
  long opened = 0, seen = 0;
  alignas(inotify_event) char buffer[4096];
  while (Running()) {
    const ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; n > 0 && at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0 || std::strncmp(event->name, ".qxlst-", 7) != 0) {
        continue;
      }
      ++seen;
      const std::string path = std::string(folder) + "/" + event->name;
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ++opened;
        close(fd);
      }
    }
  }
  std::printf("opened %ld of %ld\n", opened, seen);
}

void Lock(const char* file, bool write) {
  const int fd = open(file, (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  struct flock lock = {};
  lock.l_type = write ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    std::printf("cannot lock %s: %s\n", file, std::strerror(errno));
    return;
  }
  Ready();
  while (Running()) usleep(20000);
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action = {};
  action.sa_handler = Stop;  // no SA_RESTART: a blocked read returns
  sigaction(SIGTERM, &action, nullptr);
  if (argc < 4 || !BecomeUser(argv[1])) {
    std::puts("usage: qxlst_attacker USER MODE ARGS (run as root)");
    return 2;
  }
  const std::string mode = argv[2];
  if ((mode == "link" || mode == "hardlink") && argc == 5) {
    Plant(mode == "hardlink", argv[3], argv[4]);
  } else if (mode == "watch") {
    Watch(argv[3]);
  } else if (mode == "readlock" || mode == "writelock") {
    Lock(argv[3], mode == "writelock");
  } else {
    std::puts("unknown mode");
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
