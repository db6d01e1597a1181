#include "support/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/fault_injection.h"

namespace {

// As large as a read or write needs to cost little per byte, and small
// enough to stay in the processor's cache between the kernel's copy and
// ours: 1 MiB buffers made every pass over a large list slower.
constexpr std::size_t kBufferSize = 1 << 16;
constexpr std::size_t kReadAheadLimit = 16 << 20;
constexpr char kCtrlZ = '\x1A';

// A path with a NUL inside cannot name a file; refusing it keeps the C
// string that open() sees equal to the whole path.
bool UsablePath(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}

FileIdentity IdentityOf(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
}

ssize_t ReadSome(int fd, char* into, std::size_t size) {
  ssize_t n;
  do {
    n = read(fd, into, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

FileIdentity IdentityOfPath(std::string_view path) {
  struct stat st;
  std::string name(path);
  if (!UsablePath(path) || stat(name.c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

// ---------------------------------------------------------------------------

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Reset(other.fd_);
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() { Reset(-1); }

void FileHandle::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

void FileHandle::Close(std::string_view path) {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (QXLST_FAULTABLE(kClose, path, close(fd)) != 0) {
    throw IoError(errno, "closing", path);
  }
}

// ---------------------------------------------------------------------------

int TextReader::Open(std::string_view path, FileKinds kinds) {
  if (IsOpen()) Close();
  path_ = std::string(path);
  if (!UsablePath(path)) return ENOENT;
  // O_NONBLOCK lets the open of a FIFO return at once, to be refused; it
  // is cleared again before anything is read.
  const bool regularOnly = kinds == FileKinds::kRegularOnly;
  const int flags = O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0);
  int fd;
  do {
    fd = QXLST_FAULTABLE(kOpen, path_, open(path_.c_str(), flags));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st;
  int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error == 0 && regularOnly && !S_ISREG(st.st_mode)) error = EINVAL;
  if (error == 0 && regularOnly && fcntl(fd, F_SETFL, 0) != 0) error = errno;
  if (error != 0) {
    close(fd);
    return error;
  }
  file_.Reset(fd);
  identity_ = IdentityOf(st);
  buffer_.resize(kBufferSize);
  pos_ = end_ = 0;
  endOfData_ = false;
  if (S_ISREG(st.st_mode)) {
    DecideLineEndBySeeking();
  } else {
    DecideLineEndByReadingAhead();
  }
  terminator_ = lineEnd_ == LineEnd::kCarriageReturn ? '\r' : '\n';
  return 0;
}

// The first CR or Ctrl-Z decides; a regular file can be looked through
// without disturbing the reading position.
void TextReader::DecideLineEndBySeeking() {
  lineEnd_ = LineEnd::kLineFeed;
  off_t offset = 0;
  for (;;) {
    ssize_t n;
    do {
      n = QXLST_FAULTABLE(kRead, path_,
                          pread(file_.fd(), buffer_.data(), buffer_.size(), offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw IoError(errno, "reading", path_);
    if (n == 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer_[static_cast<std::size_t>(i)];
      if (c == '\r') {
        lineEnd_ = LineEnd::kCarriageReturn;
        return;
      }
      if (c == kCtrlZ) return;
    }
    offset += n;
  }
}

// A pipe or device cannot be read twice: keep what was read to decide.
// An endless source without a CR (/dev/zero) must not fill the memory, so
// the look stops after kReadAheadLimit bytes and LF mode stands.
void TextReader::DecideLineEndByReadingAhead() {
  lineEnd_ = LineEnd::kLineFeed;
  std::size_t scanned = 0;
  for (;;) {
    if (end_ >= kReadAheadLimit) return;
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    ssize_t n = QXLST_FAULTABLE(
        kRead, path_,
        ReadSome(file_.fd(), buffer_.data() + end_, buffer_.size() - end_));
    if (n < 0) throw IoError(errno, "reading", path_);
    if (n == 0) {
      endOfData_ = true;
      return;
    }
    end_ += static_cast<std::size_t>(n);
    for (; scanned < end_; ++scanned) {
      if (buffer_[scanned] == '\r') {
        lineEnd_ = LineEnd::kCarriageReturn;
      } else if (buffer_[scanned] != kCtrlZ) {
        continue;
      }
      const void* z = std::memchr(buffer_.data(), kCtrlZ, end_);
      if (z) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(z) -
                                        buffer_.data());
        endOfData_ = true;
      }
      return;
    }
  }
}

bool TextReader::Fill() {
  if (pos_ < end_) return true;
  if (endOfData_ || !IsOpen()) return false;
  ssize_t n = QXLST_FAULTABLE(kRead, path_,
                              ReadSome(file_.fd(), buffer_.data(), buffer_.size()));
  if (n < 0) throw IoError(errno, "reading", path_);
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  if (n == 0) endOfData_ = true;
  // Nothing after a Ctrl-Z exists for the reader.
  const void* z = std::memchr(buffer_.data(), kCtrlZ, end_);
  if (z) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) -
                                    buffer_.data());
    endOfData_ = true;
  }
  return pos_ < end_;
}

bool TextReader::AtEnd() { return !Fill(); }

void TextReader::ReadLine(Text& line) {
  line.Clear();
  while (Fill()) {
    const char* start = buffer_.data() + pos_;
    std::size_t available = end_ - pos_;
    const char* hit =
        static_cast<const char*>(std::memchr(start, terminator_, available));
    std::size_t length = hit ? static_cast<std::size_t>(hit - start) : available;
    line.Append(std::string_view(start, length));  // cuts at 255
    if (!hit) {
      pos_ = end_;
      continue;
    }
    pos_ += length + 1;
    if (terminator_ == '\r' && Fill() && buffer_[pos_] == '\n') ++pos_;
    return;
  }
}

void TextReader::Close() { file_.Close(path_); }

// ---------------------------------------------------------------------------

int TextWriter::Create(std::string_view path) {
  if (IsOpen()) Close();
  path_ = std::string(path);
  if (!UsablePath(path)) return ENOENT;
  int fd;
  do {
    fd = QXLST_FAULTABLE(
        kCreate, path_,
        open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) == 0) identity_ = IdentityOf(st);
  file_.Reset(fd);
  buffer_.resize(kBufferSize);
  used_ = 0;
  return 0;
}

void TextWriter::WriteAfterFlush(std::string_view bytes) {
  Flush();
  if (bytes.size() > buffer_.size()) {
    WriteOut(bytes);  // too big to buffer; never a single line
    return;
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void TextWriter::Flush() {
  WriteOut(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void TextWriter::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = QXLST_FAULTABLE(kWrite, path_,
                                write(file_.fd(), bytes.data(), bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw IoError(errno, "writing", path_);
    if (n == 0) throw IoError(EIO, "writing", path_);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TextWriter::Close() {
  if (!IsOpen()) return;
  Flush();
  file_.Close(path_);
}

void DeleteFile(std::string_view path) {
  std::string name(path);
  if (!UsablePath(path) ||
      QXLST_FAULTABLE(kDelete, path, unlink(name.c_str())) != 0) {
    throw IoError(UsablePath(path) ? errno : ENOENT, "deleting", path);
  }
}
