// What the fuzz targets share: scratch files in a private directory that
// is removed at exit, and the text-file rules written out once more, plainly
// and independently of TextReader, to check the readers against.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// In memory where the system has a RAM-backed directory: every input
// writes and reads its files there.
inline std::string& ScratchDir() {
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                       : tmp && *tmp                 ? tmp
                                                     : "/tmp";
    std::string pattern = base + "/qxlst-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

inline std::vector<std::string>& ScratchFiles() {
  static std::vector<std::string> files;
  return files;
}

inline void RemoveScratch() {
  for (const std::string& file : ScratchFiles()) {
    if (unlink(file.c_str()) != 0) rmdir(file.c_str());
  }
  rmdir(ScratchDir().c_str());
}

// An absolute path in the scratch directory; the first call also arranges
// for the directory to go at exit.
inline std::string ScratchPath(std::string_view name) {
  std::string path = ScratchDir() + "/" + std::string(name);
  if (ScratchFiles().empty()) std::atexit(RemoveScratch);
  for (const std::string& file : ScratchFiles()) {
    if (file == path) return path;
  }
  ScratchFiles().push_back(path);
  return path;
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  close(fd);
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

// Progress logs go to standard output; the fuzzer's own output is on
// standard error.
inline void SilenceStandardOutput() {
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) return;
  dup2(devNull, STDOUT_FILENO);
  if (devNull != STDOUT_FILENO) close(devNull);
}

// A structured input taken from the front, field by field; past the end
// every field reads as zero or empty, so that any input is one.
class InputFields {
 public:
  explicit InputFields(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::uint16_t Word() {
    const unsigned low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  std::uint32_t Long() {
    const std::uint32_t low = Word();
    return low | static_cast<std::uint32_t>(Word()) << 16;
  }
  std::string_view Bytes(std::size_t count) {
    std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  // A byte giving the length, at most limit, then that many bytes.
  std::string_view Counted(std::size_t limit) {
    return Bytes(Byte() % (limit + 1));
  }
  std::string_view Rest() { return Bytes(rest_.size()); }

 private:
  std::string_view rest_;
};

// A file read by the text-file rules: what comes after the first Ctrl-Z
// does not exist; CR ends lines when the rest holds a CR, LF otherwise; an
// LF straight after a CR belongs to the line end; lines keep 255 bytes.
struct ReferenceFile {
  bool crLineEnds = false;
  std::vector<std::string> lines;
};

inline ReferenceFile ReadByTheRules(std::string_view bytes) {
  ReferenceFile file;
  bytes = bytes.substr(0, bytes.find('\x1A'));
  file.crLineEnds = bytes.find('\r') != std::string_view::npos;
  const char end = file.crLineEnds ? '\r' : '\n';
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t stop = bytes.find(end, at);
    if (stop == std::string_view::npos) stop = bytes.size();
    std::size_t length = std::min<std::size_t>(stop - at, 255);
    file.lines.emplace_back(bytes.substr(at, length));
    at = stop + 1;
    if (file.crLineEnds && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return file;
}

}  // namespace fuzz
