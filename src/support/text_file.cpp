#include "support/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/fault_injection.h"
#include "support/helper_thread.h"
#include "support/path_facts.h"
#include "support/text_file_system.h"

namespace {

constexpr std::size_t kBufferSize = kTextBufferSize;
constexpr std::size_t kReadAheadLimit = 16 << 20;
constexpr char kCtrlZ = '\x1A';

// A path with a NUL inside cannot name a file; refusing it keeps the C
// string that the system sees equal to the whole path.
bool UsablePath(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}

// Where the first CR or Ctrl-Z of bytes stands, and which it is: the first
// decides the line end. Searched with memchr, since this looks through
// whole files.
const char* FirstCrOrCtrlZ(const char* bytes, std::size_t size) {
  const char* cr = static_cast<const char*>(std::memchr(bytes, '\r', size));
  std::size_t before = cr ? static_cast<std::size_t>(cr - bytes) : size;
  const char* z = static_cast<const char*>(std::memchr(bytes, kCtrlZ, before));
  return z ? z : cr;
}

std::size_t LineFeedsIn(const char* begin, const char* end) {
  return static_cast<std::size_t>(std::count(begin, end, '\n'));
}

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

FileIdentity IdentityOfPath(std::string_view path) {
  if (!UsablePath(path)) return {};
  return IdentityAtPath(std::string(path));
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
  if (fd_ >= 0) CloseDescriptor(fd_);
  fd_ = fd;
}

void FileHandle::Close(std::string_view path) {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (QXLST_FAULTABLE(kClose, path, CloseDescriptor(fd)) != 0) {
    throw IoError(errno, "closing", path);
  }
}

// ---------------------------------------------------------------------------

OpenResult TextReader::Open(std::string_view path, FileKinds kinds,
                            WhileHeld held) {
  if (IsOpen()) Close();
  path_ = std::string(path);
  lastLineCut_ = false;
  linesRead_ = 0;
  bytesRead_ = 0;
  ctrlZBeforeEnd_ = false;
  firstCrLine_ = 0;
  if (!UsablePath(path)) return SystemError(ENOENT);
  // Opening a console or a port can wait for a key or a line that never
  // comes, so the name alone decides.
  if (kinds != FileKinds::kAny && !DeviceNamedBy(path).empty()) {
    return {OpenOutcome::kDeviceName};
  }
  OpenedSource opened;
  if (OpenResult result = OpenSource(path_, kinds, held, opened);
      !result.opened()) {
    return result;
  }
  file_.Reset(opened.fd);
  identity_ = opened.identity;
  fileSize_ = opened.seekable ? opened.size : 0;
  buffer_.assign(kBufferSize + kViewSlack, '\0');
  otherBuffer_.assign(kBufferSize + kViewSlack, '\0');
  pos_ = end_ = 0;
  StartBlocksAtPos();
  endOfData_ = false;
  if (opened.seekable) {
    DecideLineEndBySeeking();
  } else {
    DecideLineEndByReadingAhead();
  }
  terminator_ = lineEnd_ == LineEnd::kCarriageReturn ? '\r' : '\n';
  lfFollows_ = lineEnd_ == LineEnd::kCarriageReturn;
  sought_ = SoughtByte(terminator_);
  return {};
}

// The first CR or Ctrl-Z decides; a regular file can be looked through
// without disturbing the reading position.
void TextReader::DecideLineEndBySeeking() {
  lineEnd_ = LineEnd::kLineFeed;
  std::int64_t offset = 0;
  for (;;) {
    long n = QXLST_FAULTABLE(
        kRead, path_,
        ReadBytesAt(file_.fd(), buffer_.data(), Room(), offset));
    if (n < 0) throw IoError(errno, "reading", path_);
    if (n == 0) return;
    if (const char* hit =
            FirstCrOrCtrlZ(buffer_.data(), static_cast<std::size_t>(n))) {
      if (*hit == '\r') {
        lineEnd_ = LineEnd::kCarriageReturn;
        std::size_t before = 0;
        if (CountLineFeedsBefore(offset, before)) {
          firstCrLine_ = before + LineFeedsIn(buffer_.data(), hit) + 1;
        }
      }
      return;
    }
    offset += n;
  }
}

// Adds the LFs of the bytes before end, read again: only for a CR past the
// first buffer, which a file of CR line ends never has. They only number a
// line in a message, so a failed read just leaves it unnumbered, and these
// reads stay out of the fault sweep's trace.
bool TextReader::CountLineFeedsBefore(std::int64_t end, std::size_t& count) {
  for (std::int64_t offset = 0; offset < end;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(
        end - offset, static_cast<std::int64_t>(Room())));
    long n = ReadBytesAt(file_.fd(), otherBuffer_.data(), size, offset);
    if (n <= 0) return false;
    count += LineFeedsIn(otherBuffer_.data(), otherBuffer_.data() + n);
    offset += n;
  }
  return true;
}

// A pipe or device cannot be read twice: keep what was read to decide.
// An endless source without a CR (/dev/zero) must not fill the memory, so
// the look stops after kReadAheadLimit bytes and LF mode stands.
void TextReader::DecideLineEndByReadingAhead() {
  lineEnd_ = LineEnd::kLineFeed;
  std::size_t scanned = 0;
  for (;;) {
    if (end_ >= kReadAheadLimit) return;
    if (end_ == Room()) buffer_.resize(Room() * 2 + kViewSlack);
    long n = QXLST_FAULTABLE(
        kRead, path_,
        ReadBytes(file_.fd(), buffer_.data() + end_, Room() - end_));
    if (n < 0) throw IoError(errno, "reading", path_);
    if (n == 0) {
      endOfData_ = true;
      return;
    }
    end_ += static_cast<std::size_t>(n);
    const char* hit = FirstCrOrCtrlZ(buffer_.data() + scanned, end_ - scanned);
    scanned = end_;
    if (hit) {
      if (*hit == '\r') {
        lineEnd_ = LineEnd::kCarriageReturn;
        firstCrLine_ = LineFeedsIn(buffer_.data(), hit) + 1;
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
  buffer_.swap(otherBuffer_);
  long n = QXLST_FAULTABLE(kRead, path_,
                           ReadBytes(file_.fd(), buffer_.data(), Room()));
  if (n < 0) throw IoError(errno, "reading", path_);
  pos_ = 0;
  StartBlocksAtPos();
  end_ = static_cast<std::size_t>(n);
  bytesRead_ += end_;
  if (n == 0) endOfData_ = true;
  // Nothing after a Ctrl-Z exists for the reader.
  const void* z = std::memchr(buffer_.data(), kCtrlZ, end_);
  if (z) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) -
                                    buffer_.data());
    endOfData_ = true;
    ctrlZBeforeEnd_ = bytesRead_ - (static_cast<std::size_t>(n) - end_) + 1 <
                      fileSize_;
  }
  return pos_ < end_;
}

std::string_view TextReader::ReadLineAcrossBuffers() {
  std::size_t whole = 0;  // the line's length before the cut
  std::size_t kept = 0;   // of it in joined_
  lastLineCut_ = false;
  if (Fill()) ++linesRead_;
  while (Fill()) {
    const char* start = buffer_.data() + pos_;
    std::size_t available = end_ - pos_;
    const char* hit =
        static_cast<const char*>(std::memchr(start, terminator_, available));
    std::size_t length = hit ? static_cast<std::size_t>(hit - start) : available;
    std::size_t piece = std::min(length, Text::Capacity() - kept);
    CopyTextBytes(joined_.data() + kept, start, piece);
    kept += piece;
    whole += length;
    lastLineCut_ = whole > Text::Capacity();
    if (!hit) {
      pos_ = end_;
      continue;
    }
    pos_ += length + 1;
    if (terminator_ == '\r' && Fill() && buffer_[pos_] == '\n') ++pos_;
    break;
  }
  StartBlocksAtPos();
  return {joined_.data(), kept};
}

void TextReader::Close() { file_.Close(path_); }

FileHandle TextReader::Hold() const {
  return file_.IsOpen() ? HoldOpen(file_.fd()) : FileHandle();
}

// ---------------------------------------------------------------------------

std::string WhyNotOpened(const OpenResult& result) {
  switch (result.outcome) {
    case OpenOutcome::kNotRereadable:
      return "it is no regular file, and each listing reads it again from "
             "its start";
    case OpenOutcome::kNotRegular:
      return "it is no regular file";
    case OpenOutcome::kCharacterDevice:
      return "it is a terminal or another character device, not a file";
    case OpenOutcome::kDeviceName:
      return "it names a device, not a file";
    case OpenOutcome::kOpened:
    case OpenOutcome::kSystemError:
      break;
  }
  return std::strerror(result.error);
}

TextWriter::~TextWriter() { AbandonTemporaryFile(replacement_); }

int TextWriter::Create(std::string_view path, Creation creation) {
  if (IsOpen()) Close();
  sink_ = false;
  filter_ = nullptr;
  nextName_ = nullptr;
  path_ = std::string(path);
  if (!UsablePath(path)) return ENOENT;
  int fd;
  if (creation == Creation::kReplace) {
    fd = OpenReplacement(path, replacement_, wait_);
  } else {
    replacement_ = Replacement{};
    replacement_.finalPath = path_;
    fd = CreateTarget(path_, creation);
  }
  if (fd < 0) return errno;
  Opened(fd);
  return 0;
}

void TextWriter::Opened(int fd) {
  identity_ = IdentityOfDescriptor(fd);
  file_.Reset(fd);
  buffer_.resize(kWriterBlock + kWriterSlack);
  used_ = 0;
  given_ = 0;
  written_ = 0;
  writtenBack_ = 0;
}

int TextWriter::CreateNew(std::string_view path,
                          std::string (*nextName)(std::string_view)) {
  if (IsOpen()) Close();
  sink_ = false;
  filter_ = nullptr;
  nextName_ = nextName;
  path_ = std::string(path);
  if (!UsablePath(path)) return ENOENT;
  const int fd = OpenNewFile(path, replacement_);
  if (fd < 0) return errno;
  Opened(fd);
  return 0;
}

void TextWriter::WriteInBlocks(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kWriterBlock - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (used_ >= kWriterBlock) WriteBlock();
  }
}

// The block out, and what ran past it to the front: only the last write of
// a file is shorter than a block.
void TextWriter::WriteBlock() {
  const std::size_t rest = used_ - kWriterBlock;
  used_ = kWriterBlock;
  Flush();
  std::memmove(buffer_.data(), buffer_.data() + kWriterBlock, rest);
  used_ = rest;
}

void TextWriter::OpenSink() {
  if (IsOpen()) Close();
  path_.clear();
  replacement_ = {};
  buffer_.resize(kWriterBlock + kWriterSlack);
  used_ = 0;
  given_ = 0;
  sink_ = true;
  filter_ = nullptr;
  nextName_ = nullptr;
}

void TextWriter::Flush() {
  const std::string_view bytes(buffer_.data(), used_);
  if (!sink_) {
    WriteOut(bytes);
  } else if (filter_ != nullptr) {
    // A filter on a sink keeps what it needs itself.
    filtered_.clear();
    filter_->Convert(bytes, filtered_);
  }
  given_ += used_;
  used_ = 0;
}

void TextWriter::WriteOut(std::string_view bytes) {
  if (filter_ == nullptr) {
    WriteRaw(bytes);
    return;
  }
  filtered_.clear();
  filter_->Convert(bytes, filtered_);
  WriteRaw(filtered_);
}

void TextWriter::WriteRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    long n = QXLST_FAULTABLE(kWrite, path_,
                             WriteBytes(file_.fd(), bytes.data(), bytes.size()));
    if (n < 0 && errno == ETIMEDOUT) {
      throw IoError(errno, "writing", path_,
                    "no program read from it for " +
                        std::to_string(kStalledWriteSeconds) + " seconds");
    }
    if (n < 0) throw IoError(errno, "writing", path_);
    if (n == 0) throw IoError(EIO, "writing", path_);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<std::uint64_t>(n);
  }
  // A file that will be flushed before its rename goes to the disk while
  // the run goes on, so that the flush waits only for its last stretch.
  if (!replacement_.temporaryPath.empty() &&
      written_ - writtenBack_ >= kWriteBackStretch) {
    WriteBackLater(file_.fd(), writtenBack_, written_ - writtenBack_);
    writtenBack_ = written_;
  }
}

void TextWriter::Close() {
  if (sink_ && filter_ != nullptr) {
    Flush();
    filtered_.clear();
    filter_->Finish(filtered_);
    filter_ = nullptr;
    return;
  }
  if (!IsOpen()) return;
  Flush();
  if (filter_ != nullptr) {
    filtered_.clear();
    filter_->Finish(filtered_);
    WriteRaw(filtered_);
    filter_ = nullptr;
  }
  // The data first, then the rename: after a crash the name holds either
  // yesterday's listing or all of today's, never a file of no blocks.
  if (!replacement_.temporaryPath.empty() &&
      QXLST_FAULTABLE(kFlush, path_, SyncData(file_.fd())) != 0) {
    // A new file has no name of its own before it is named: the report
    // names the file that was flushed.
    throw IoError(errno, "flushing",
                  nextName_ != nullptr ? replacement_.temporaryPath : path_);
  }
  file_.Close(path_);
  if (nextName_ != nullptr) {
    path_ = CommitNewFile(path_, replacement_, nextName_);
    nextName_ = nullptr;
    return;
  }
  CommitReplacement(path_, replacement_);
}

void TextWriter::CloseAndDelete() {
  if (sink_) filter_ = nullptr;
  if (!IsOpen()) return;
  Flush();
  file_.Close(path_);
  RemoveTemporaryFile(path_, replacement_);
  if (nextName_ != nullptr) {
    nextName_ = nullptr;  // a new file's name was never its own
    return;
  }
  RemoveListedFile(path_, replacement_);
}

int SpoolFile::Create(std::string_view folder) {
  // The file has no name of its own for the reports to give.
  folder_ = "a spool file in " + std::string(folder);
  size_ = 0;
  if (!UsablePath(folder)) return ENOENT;
  const int fd = QXLST_FAULTABLE(kCreateTemporary, folder_,
                                 CreateSpool(std::string(folder)));
  if (fd < 0) return errno;
  file_.Reset(fd);
  return 0;
}

void SpoolFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const long n = QXLST_FAULTABLE(
        kWrite, folder_, WriteBytes(file_.fd(), bytes.data(), bytes.size()));
    if (n < 0) throw IoError(errno, "writing", folder_);
    if (n == 0) throw IoError(EIO, "writing", folder_);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
}

void SpoolFile::ReadAt(std::uint64_t offset, std::size_t size,
                       std::string& out) {
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const long n = QXLST_FAULTABLE(
        kRead, folder_,
        ReadBytesAt(file_.fd(), out.data() + got, size - got,
                    static_cast<std::int64_t>(offset + got)));
    if (n < 0) throw IoError(errno, "reading", folder_);
    // Less than was appended: the disk gave back less than it took.
    if (n == 0) throw IoError(EIO, "reading", folder_);
    got += static_cast<std::size_t>(n);
  }
}

void DeleteFile(std::string_view path) {
  std::string name(path);
  if (!UsablePath(path) ||
      QXLST_FAULTABLE(kDelete, path, RemoveName(name)) != 0) {
    throw IoError(UsablePath(path) ? errno : ENOENT, "deleting", path);
  }
}
