// Preloaded into a run (LD_PRELOAD), this makes the file system refuse
// every lock as some network file systems do: flock and the lock commands
// of fcntl fail with ENOLCK; every other fcntl goes to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdarg>

namespace {

bool IsLockCommand(int command) {
  switch (command) {
    case F_SETLK:
    case F_SETLKW:
    case F_GETLK:
#ifdef F_OFD_SETLK
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
    case F_OFD_GETLK:
#endif
      return true;
    default:
      return false;
  }
}

using Fcntl = int (*)(int, int, ...);

int Forward(const char* name, int fd, int command, void* argument) {
  static Fcntl next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name));
  if (IsLockCommand(command)) {
    errno = ENOLCK;
    return -1;
  }
  return next(fd, command, argument);
}

}  // namespace

// The argument is an int or a pointer; passed on as one machine word, as
// the C library itself reads it.
extern "C" int fcntl(int fd, int command, ...) {
  va_list list;
  va_start(list, command);
  void* argument = va_arg(list, void*);
  va_end(list);
  return Forward("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...) {
  va_list list;
  va_start(list, command);
  void* argument = va_arg(list, void*);
  va_end(list);
  return Forward("fcntl64", fd, command, argument);
}

extern "C" int flock(int, int) {
  errno = ENOLCK;
  return -1;
}
