// Preloaded into one untimed run (LD_PRELOAD), this notes the size of each
// file of one name just before the run removes it: how the bench learns
// the size of a file that a run makes and removes again within each job,
// the credit file. The name (a path's last part) comes from
// QXLST_BENCH_WATCH; the notes are appended to the file QXLST_BENCH_NOTES,
// one decimal size a line, in the order of the removals.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Watched(const char* path) {
  const char* name = std::getenv("QXLST_BENCH_WATCH");
  if (name == nullptr || path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

// Only a regular file is noted; errno is left as the run had it.
void Note(int directory, const char* path) {
  const char* notes = std::getenv("QXLST_BENCH_NOTES");
  if (notes == nullptr || !Watched(path)) return;
  const int saved = errno;
  struct stat st;
  if (fstatat(directory, path, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode)) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                static_cast<long long>(st.st_size));
    const int fd = open(notes, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd >= 0) {
      const ssize_t ignored = write(fd, line, static_cast<std::size_t>(n));
      (void)ignored;
      close(fd);
    }
  }
  errno = saved;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int unlink(const char* path) noexcept {
  static auto next = Next<int (*)(const char*)>("unlink");
  Note(AT_FDCWD, path);
  return next(path);
}

extern "C" int unlinkat(int directory, const char* path, int flags) noexcept {
  static auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  if ((flags & AT_REMOVEDIR) == 0) Note(directory, path);
  return next(directory, path, flags);
}

extern "C" int remove(const char* path) noexcept {
  static auto next = Next<int (*)(const char*)>("remove");
  Note(AT_FDCWD, path);
  return next(path);
}
