// Line-oriented text files with the rules of the DOS text-file layer: a CR
// ends a line (an LF straight after it is skipped, a lone LF is an ordinary
// character), lines are cut to 255 characters, a Ctrl-Z byte ends the file,
// and written lines end with CR LF. A file that holds no CR before its first
// Ctrl-Z (or none at all) is read with LF as its line end instead, so that
// files from Unix editors work. Both classes stream through large buffers.
//
// Opening says why a path cannot be opened, creating returns the errno of
// a path that cannot be created; every other failure (reading, also while an open decides the
// line end, writing, closing, deleting) throws IoError.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/bounded_text.h"
#include "support/byte_mask.h"
#include "support/file_replacement.h"
#include "support/io_error.h"

enum class LineEnd { kCarriageReturn, kLineFeed };

// The size of a writer's buffer and of each of a reader's two. As large as
// a read or write needs to cost little per byte, and small enough to stay
// in the processor's cache between the kernel's copy and ours: 128 KiB and
// larger buffers made every pass over a large list slower.
inline constexpr std::size_t kTextBufferSize = 1 << 16;

// The bytes after the end of a view from TextReader::ReadLineView that may
// still be read, so that a field can be copied in one fixed-size move
// instead of a branch on its length.
inline constexpr std::size_t kViewSlack = 128;
static_assert(kViewSlack >= kByteMaskBlock);

// What TextReader::Open accepts: any file but a directory; any but a
// character device too (a terminal, /dev/zero), whose reading need not
// end, while a pipe or FIFO is read as it comes; a file that can be read
// again from its start (a regular file or a block device); or only a
// regular file. With either of the last two an open never waits (a FIFO
// without a writer) and is refused at once.
enum class FileKinds { kAny, kNoCharacterDevice, kRereadable, kRegularOnly };

// What an open does about a file that another program holds without
// sharing it, which only Windows lets a program do: fail at once, or try
// again for as long as a listing's replacement waits for such a program.
enum class WhileHeld { kFail, kWait };

// Which file an open file or a path is, to tell when two names meet: the
// device and inode numbers, or on Windows the volume serial number and the
// file index.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool regular = false;
};

bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The identity of the file a path names now; unknown when it names none.
FileIdentity IdentityOfPath(std::string_view path);

// The one owner of an open file descriptor: closed unchecked when dropped
// (a run that is ending anyway), checked through Close.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  // Takes fd over, dropping the one held before.
  void Reset(int fd);
  // Gives the descriptor up to the caller, unclosed.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor; throws IoError naming path when that fails.
  void Close(std::string_view path);
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// What TextReader::Open found. A file of a kind that the open refuses is
// a value of its own, never mixed into the system's error numbers.
enum class OpenOutcome {
  kOpened,
  kSystemError,      // error holds the errno (EISDIR for a directory)
  kCharacterDevice,  // kNoCharacterDevice: a terminal or another device
  kNotRereadable,    // kRereadable: a file that cannot be read twice
  kNotRegular,       // kRegularOnly: anything but a regular file
  kDeviceName,       // all but kAny: a name that Windows takes for a
                     // device (DeviceNamedBy), refused before it is opened
};

struct OpenResult {
  OpenOutcome outcome = OpenOutcome::kOpened;
  int error = 0;  // the errno of a system error; 0 otherwise
  bool opened() const { return outcome == OpenOutcome::kOpened; }
  bool operator==(const OpenResult&) const = default;
};

inline OpenResult SystemError(int error) {
  return {OpenOutcome::kSystemError, error};
}

// Why an open failed, in words: the system's reason, or what the file is
// not.
std::string WhyNotOpened(const OpenResult& result);

class TextReader {
 public:
  // Opens path for reading from its start and decides its line end, or
  // says why it cannot; throws IoError when reading fails while the line
  // end is decided.
  OpenResult Open(std::string_view path, FileKinds kinds = FileKinds::kAny,
                  WhileHeld held = WhileHeld::kFail);
  bool IsOpen() const { return file_.IsOpen(); }
  // True when no character remains or the next byte is Ctrl-Z.
  bool AtEnd() { return pos_ >= end_ && !Fill(); }
  // Reads the next line into line; an empty line when at end.
  void ReadLine(Text& line) { line.Assign(ReadLineView()); }
  // Reads the next line the same way without copying it where it can: a
  // view into the reader's own memory, followed by kViewSlack readable
  // bytes and good until the next read or Close; AtEnd leaves it good.
  [[gnu::always_inline]] std::string_view ReadLineView() {
    std::string_view line;
    if (TryReadLineInBuffer(line)) return line;
    return ReadLineAcrossBuffers();
  }
  // Reads the next line as ReadLineView does when its end lies in the
  // buffer, which no refill then moves, so that the views given before
  // stay good; false, reading nothing, when it does not.
  [[gnu::always_inline]] bool TryReadLineInBuffer(std::string_view& line) {
    // The ends of a block's lines are found in one look at its 64 bytes;
    // a line whose end is known is then taken with a few operations.
    std::uint64_t ends = pending_;
    std::size_t block = maskBlock_;
    while (ends == 0) {
      block += kByteMaskBlock;
      if (block >= end_) return false;
      ends = EndsIn(block);
    }
    maskBlock_ = block;
    pending_ = ends & (ends - 1);
    line = TakeLine(block + static_cast<std::size_t>(std::countr_zero(ends)));
    return true;
  }
  // Reads the next line like ReadLineView when it has exactly length
  // characters (fewer than 64) and ends in CR LF within the buffer, as the
  // lines that this program writes for itself do; false, reading nothing,
  // when it does not.
  bool TryReadLineOf(std::size_t length, std::string_view& line) {
    if (!lfFollows_ || end_ - pos_ < length + 2) return false;
    const char* start = buffer_.data() + pos_;
    // In CR mode the sought byte is the CR: none may come before the end.
    if (start[length] != '\r' || start[length + 1] != '\n' ||
        (ByteMask(start, sought_) & ((std::uint64_t{1} << length) - 1))) {
      return false;
    }
    line = {start, length};
    lastLineCut_ = false;
    ++linesRead_;
    pos_ += length + 2;
    StartBlocksAtPos();
    return true;
  }
  // True when the line last read was longer than a Text and was cut.
  bool LastLineCut() const { return lastLineCut_; }
  // The lines read since the open; a cut line counts once.
  std::size_t LinesRead() const { return linesRead_; }
  // True when a Ctrl-Z ended a regular file before its last byte, so that
  // the bytes after it are never read.
  bool CtrlZBeforeEnd() const { return ctrlZBeforeEnd_; }
  void Close();
  // A second descriptor of the open file, for CloseLater once the file is
  // removed; none where holding it would not help (see HoldOpen).
  FileHandle Hold() const;

  LineEnd lineEnd() const { return lineEnd_; }
  // In CR mode, the line that holds the CR that chose it, counted by its
  // LFs as an editor of Unix files counts lines: where a file of LF line
  // ends got the CR that turned it. 0 in LF mode, or when a read to count
  // them failed.
  std::size_t FirstCrLine() const { return firstCrLine_; }
  const FileIdentity& identity() const { return identity_; }

 private:
  bool Fill();
  std::string_view ReadLineAcrossBuffers();
  // The line from pos_ to the line end at hit, which lies in the buffer
  // with the byte after it (in CR mode).
  [[gnu::always_inline]] std::string_view TakeLine(std::size_t hit) {
    const char* start = buffer_.data() + pos_;
    std::size_t length = hit - pos_;
    lastLineCut_ = length > Text::Capacity();
    ++linesRead_;
    // The LF of a CR LF, without a branch on it; in LF mode the byte after
    // the end counts for nothing.
    pos_ = hit + 1 + (lfFollows_ & (buffer_[hit + 1] == '\n'));
    return {start, lastLineCut_ ? Text::Capacity() : length};
  }
  // The line ends in the block of the buffer from offset block (below
  // end_): none before pos_, none from end_ on, and in CR mode none in the
  // last byte, whose LF may be still unread.
  std::uint64_t EndsIn(std::size_t block) const {
    std::uint64_t ends = ByteMask(buffer_.data() + block, sought_);
    const std::size_t limit = end_ - lfFollows_;
    if (limit - block < kByteMaskBlock) {
      ends &= (std::uint64_t{1} << (limit - block)) - 1;
    }
    const std::size_t skip = pos_ - block;  // wraps when pos_ lies before
    if (skip < kByteMaskBlock) ends &= ~std::uint64_t{0} << skip;
    return ends;
  }
  // Reading goes on from pos_'s block, whose ends are yet to be found.
  void StartBlocksAtPos() {
    maskBlock_ = (pos_ & ~(kByteMaskBlock - 1)) - kByteMaskBlock;
    pending_ = 0;
  }
  // The buffer's bytes that reads may fill, short of the slack.
  std::size_t Room() const { return buffer_.size() - kViewSlack; }
  void DecideLineEndBySeeking();
  void DecideLineEndByReadingAhead();
  bool CountLineFeedsBefore(std::int64_t end, std::size_t& count);

  FileHandle file_;
  std::string path_;
  FileIdentity identity_;
  LineEnd lineEnd_ = LineEnd::kCarriageReturn;
  std::size_t firstCrLine_ = 0;
  char terminator_ = '\r';
  bool lfFollows_ = true;  // CR mode: an LF right after a CR belongs to it
  SoughtByte sought_{terminator_};
  std::vector<char> buffer_;  // Room() bytes, then kViewSlack
  // Fill reads into this one and swaps the two, so that the last line's
  // view outlasts the refill of an end test.
  std::vector<char> otherBuffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // The block whose line ends were found last (one before pos_'s block
  // when none was), and those of them that no read has taken yet.
  std::size_t maskBlock_ = 0 - kByteMaskBlock;
  std::uint64_t pending_ = 0;
  // A line that crosses the buffer's end is put together here.
  std::array<char, Text::Capacity() + kViewSlack> joined_{};
  bool endOfData_ = false;  // read() gave 0, or a Ctrl-Z was met
  bool lastLineCut_ = false;
  std::size_t linesRead_ = 0;
  std::uint64_t fileSize_ = 0;   // of a regular file, at the open
  std::uint64_t bytesRead_ = 0;  // by Fill, since the open
  bool ctrlZBeforeEnd_ = false;
};

// How TextWriter::Create makes its file.
enum class Creation {
  kTruncate,   // create path, or truncate the file it names
  kExclusive,  // a new file only; never through a symbolic link
  kReplace,    // written aside and renamed over path's file when complete
};

// Turns what a writer is given into what it writes out, a buffer at a
// time: for a listing that leaves as another format.
class OutputFilter {
 public:
  virtual ~OutputFilter() = default;
  // Appends to out what bytes become; bytes may end inside a line.
  virtual void Convert(std::string_view bytes, std::string& out) = 0;
  // Appends what ends the output, once every byte has been given.
  virtual void Finish(std::string& out) = 0;
};

// The writer hands the file whole blocks of this size at offsets of its
// multiples, so that the kernel caches a listing in whole pages and not in
// pieces; the slack after the block takes a line that runs past it.
inline constexpr std::size_t kWriterBlock = 1 << 16;
inline constexpr std::size_t kWriterSlack = 4096;

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Removes a temporary file that was never renamed.
  ~TextWriter();

  // Creates path as creation says. Returns 0, or the errno when path
  // cannot be created; with Creation::kReplace, throws IoError when the
  // temporary file cannot be made (see OpenReplacement). Reports name
  // path, never a temporary name.
  int Create(std::string_view path, Creation creation = Creation::kTruncate);
  // Creates a file that takes no other file's name (see OpenNewFile): path's
  // name at Close, or the first that nextName makes of a taken one.
  // Returns 0, or the errno when path's directory cannot take a new file.
  int CreateNew(std::string_view path,
                std::string (*nextName)(std::string_view taken));
  bool IsOpen() const { return file_.IsOpen(); }
  // How Create waits for another program's lock on a file written in place.
  void SetLockWait(InPlaceWait wait) { wait_ = std::move(wait); }
  const InPlaceWait& LockWait() const { return wait_; }
  // Who held the file locked when Create gave up waiting (ETIMEDOUT).
  const std::string& LockHolder() const { return replacement_.lockHolder; }
  // From now until Close, everything written goes out through filter,
  // which must outlive the writer's use of it. Create drops it.
  void SetFilter(OutputFilter* filter) { filter_ = filter; }
  // Writes bytes unchanged. A piece that fits the slack is copied right
  // here: this runs for every piece of every line of a listing.
  void Write(std::string_view bytes) {
    if (bytes.size() > kWriterSlack) {
      WriteInBlocks(bytes);
      return;
    }
    // An empty view may carry a null pointer, which memcpy must not see.
    if (bytes.empty()) return;
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    if (used_ >= kWriterBlock) WriteBlock();
  }
  void EndLine() { Write("\r\n"); }
  // Room for a line of at most length bytes, right in the buffer, so that
  // a line built from pieces is copied once; CommitLine(n) then takes its
  // first n bytes as a line and ends it with CR LF.
  // Requires: length + 2 <= kWriterSlack.
  char* LineRoom(std::size_t) { return buffer_.data() + used_; }
  void CommitLine(std::size_t length) {
    // The CR LF in one store, and the count written back once.
    const std::size_t end = used_ + length;
    std::memcpy(buffer_.data() + end, "\r\n", 2);
    used_ = end + 2;
    if (used_ >= kWriterBlock) WriteBlock();
  }
  void WriteLine(std::string_view bytes) {
    Write(bytes);
    EndLine();
  }
  // Room for at most kWriterSlack bytes right in the buffer, for a writer
  // that makes its output in place; Commit(n) then takes its first n.
  char* Room() { return buffer_.data() + used_; }
  void Commit(std::size_t length) {
    used_ += length;
    if (used_ >= kWriterBlock) WriteBlock();
  }
  // How many bytes the writer has been given since Create (or OpenSink),
  // before any filter.
  std::uint64_t BytesGiven() const { return given_ + used_; }
  // Opens a writer that keeps nothing it is given: for a walk that only
  // looks at the upload list. A filter set on it still sees every byte,
  // and Close finishes it, but what it makes goes nowhere.
  void OpenSink();
  // Writes out what is buffered and closes the file; a replacement then
  // takes the final name. Dropping an open writer closes it without
  // writing out.
  void Close();
  // The name the file was given by Close; path until then.
  const std::string& path() const { return path_; }
  // For a file that must not stay (a listing that listed nothing): closes
  // it and removes what was written, then deletes path's file when it is
  // a regular file. A device is never deleted.
  void CloseAndDelete();

  const FileIdentity& identity() const { return identity_; }

 private:
  void Opened(int fd);
  void WriteInBlocks(std::string_view bytes);
  void WriteBlock();
  void Flush();
  void WriteOut(std::string_view bytes);
  void WriteRaw(std::string_view bytes);

  FileHandle file_;
  std::string path_;
  FileIdentity identity_;
  Replacement replacement_;
  InPlaceWait wait_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool sink_ = false;
  OutputFilter* filter_ = nullptr;
  std::string (*nextName_)(std::string_view) = nullptr;  // a new file's
  std::string filtered_;  // what the filter made of the last buffer
  std::uint64_t given_ = 0;        // bytes handed on from the buffer
  std::uint64_t written_ = 0;      // bytes written to the file
  std::uint64_t writtenBack_ = 0;  // of those, handed to the disk's queue
};

// Bytes put aside in a file of no name and read back where they lie: for
// what a run makes that is too large to hold in memory. The system removes
// the file when it is closed, however the run ends.
class SpoolFile {
 public:
  // Makes the file in folder: 0, or the errno.
  int Create(std::string_view folder);
  // Adds bytes at the end; throws IoError when that fails.
  void Append(std::string_view bytes);
  // The size bytes from offset into out, in place of what it held; throws
  // IoError when they cannot be read, or are not all there.
  void ReadAt(std::uint64_t offset, std::size_t size, std::string& out);
  // Closes the file, which frees its room on the disk.
  void Close() { file_.Close(folder_); }
  std::uint64_t size() const { return size_; }

 private:
  FileHandle file_;
  std::string folder_;  // what the reports name
  std::uint64_t size_ = 0;
};

// Deletes the file at path; throws IoError when that fails.
void DeleteFile(std::string_view path);

// Frees path's name for a new file: removes the file or symbolic link that
// has it, never a directory. True when the name is free.
bool ClearFileName(std::string_view path);
