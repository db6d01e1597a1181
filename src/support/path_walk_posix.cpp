#include "support/path_walk_posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

// Symbolic links count as loops beyond this many, as the kernel counts.
constexpr int kMaxLinks = 40;

int OpenPath(int at, const char* name, int extra = O_NOFOLLOW) {
  int fd;
  do {
    fd = openat(at, name, O_PATH | O_CLOEXEC | extra);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool OnProc(int fd) {
  struct statfs fs;
  return fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The link open at fd, read as it is now: the one that was judged.
bool ReadLinkAt(int fd, std::string& target) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t n = readlinkat(fd, "", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) {
    if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
    return false;
  }
  target.assign(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

// The next name of rest, which loses it and the slashes before it.
std::string TakeName(std::string& rest) {
  const std::size_t start = rest.find_first_not_of('/');
  if (start == std::string::npos) {
    rest.clear();
    return {};
  }
  const std::size_t end = rest.find('/', start);
  std::string name = rest.substr(start, end - start);
  rest.erase(0, end == std::string::npos ? rest.size() : end);
  return name;
}

bool OnlySlashes(const std::string& rest) {
  return rest.find_first_not_of('/') == std::string::npos;
}

}  // namespace

bool FileRefused(const SharedFolder& folder, const struct stat& st) {
  if (!TrustedIn(folder, st.st_uid)) return true;
  return folder.shared && !S_ISDIR(st.st_mode) && st.st_nlink != 1;
}

SharedFolder SharedFolderAt(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  return {(st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0,
          st.st_uid};
}

bool TrustedIn(const SharedFolder& folder, uid_t owner) {
  return !folder.shared || owner == geteuid() || owner == folder.owner;
}

WalkedPath WalkPath(std::string_view path, WalkTarget target) {
  WalkedPath walked;
  std::string rest(path);
  if (target == WalkTarget::kFolder) rest += "/.";
  if (rest.empty()) {
    walked.error = ENOENT;
    return walked;
  }
  const bool absolute = rest.front() == '/';
  FileHandle folder;
  folder.Reset(OpenPath(AT_FDCWD, absolute ? "/" : ".", O_DIRECTORY));
  walked.spelt = absolute ? "/" : "";
  std::string spelt = walked.spelt;
  int links = 0;
  auto stop = [&](int error, const std::string& name) -> WalkedPath {
    walked.error = error;
    walked.spelt = spelt + name + (OnlySlashes(rest) ? "" : rest);
    return std::move(walked);
  };
  if (!folder.IsOpen()) return stop(errno, "");
  for (;;) {
    std::string name = TakeName(rest);
    const bool last = OnlySlashes(rest);
    if (name.empty()) name = ".";  // "/" alone, or a path of slashes
    FileHandle here;
    here.Reset(OpenPath(folder.fd(), name.c_str()));
    struct stat st;
    if (!here.IsOpen()) {
      if (errno != ENOENT || !last) return stop(errno, name);
    } else if (fstat(here.fd(), &st) != 0) {
      return stop(errno, name);
    }
    // A file's path that ends in a slash names a folder, as the kernel
    // takes it: none to create there, and no file to open.
    if (last && !rest.empty() && target != WalkTarget::kFolder &&
        (!here.IsOpen() || !S_ISLNK(st.st_mode))) {
      if (!here.IsOpen()) return stop(EISDIR, name);
      if (!S_ISDIR(st.st_mode)) return stop(ENOTDIR, name);
    }
    if (!here.IsOpen() || (last && !S_ISLNK(st.st_mode))) {
      // The end: a missing name, or what is there, judged where it stands.
      const SharedFolder shared = SharedFolderAt(folder.fd());
      walked.refused = here.IsOpen() && name != "." && name != ".." &&
                       FileRefused(shared, st);
      walked.folder = std::move(folder);
      walked.name = name;
      walked.spelt = spelt + name;
      return walked;
    }
    if (S_ISDIR(st.st_mode)) {
      folder = std::move(here);
      spelt += name + "/";
      continue;
    }
    if (!S_ISLNK(st.st_mode)) return stop(ENOTDIR, name);
    if (++links > kMaxLinks) return stop(ELOOP, name);
    if (!TrustedIn(SharedFolderAt(folder.fd()), st.st_uid)) {
      walked.refused = true;
      return stop(0, name);
    }
    if (OnProc(folder.fd())) {
      // /proc's links name open files and processes, not paths; nobody
      // but the kernel makes them, so it may follow them.
      FileHandle reached;
      reached.Reset(OpenPath(folder.fd(), name.c_str(), 0));
      if (!reached.IsOpen() || fstat(reached.fd(), &st) != 0) {
        return stop(errno, name);
      }
      std::string shown;
      const bool named = ReadLinkAt(here.fd(), shown) && !shown.empty() &&
                         shown.front() == '/';
      // A regular file (the shell's "> out.txt" behind /dev/stdout) has a
      // path: it is walked on along it, so that it is replaced as any
      // listing is.
      if (named && last && S_ISREG(st.st_mode)) {
        folder.Reset(OpenPath(AT_FDCWD, "/", O_DIRECTORY));
        if (!folder.IsOpen()) return stop(errno, name);
        spelt = "/";
        rest = shown;
        continue;
      }
      spelt = named ? shown : spelt + name;
      if (S_ISDIR(st.st_mode) && !last) {
        folder = std::move(reached);
        spelt += "/";
        continue;
      }
      if (!last) return stop(ENOTDIR, "");
      walked.object = std::move(reached);
      walked.spelt = spelt;
      return walked;
    }
    std::string linkTarget;
    if (!ReadLinkAt(here.fd(), linkTarget)) return stop(errno, name);
    if (linkTarget.front() == '/') {
      folder.Reset(OpenPath(AT_FDCWD, "/", O_DIRECTORY));
      if (!folder.IsOpen()) return stop(errno, name);
      spelt = "/";
    }
    rest = linkTarget + (last ? "" : "/" + rest);
  }
}

int ReopenDescriptor(int pathFd, int flags) {
  const std::string proc = "/proc/self/fd/" + std::to_string(pathFd);
  int fd;
  do {
    fd = open(proc.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
