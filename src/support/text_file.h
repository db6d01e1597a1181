// Line-oriented text files with the rules of the DOS text-file layer: a CR
// ends a line (an LF straight after it is skipped, a lone LF is an ordinary
// character), lines are cut to 255 characters, a Ctrl-Z byte ends the file,
// and written lines end with CR LF. A file that holds no CR before its first
// Ctrl-Z (or none at all) is read with LF as its line end instead, so that
// files from Unix editors work. Both classes stream through large buffers.
//
// Opening and creating return the errno of a path that cannot be opened or
// created; every other failure (reading, also while an open decides the
// line end, writing, closing, deleting) throws IoError.
#pragma once

#include <sys/types.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/bounded_text.h"
#include "support/io_error.h"

enum class LineEnd { kCarriageReturn, kLineFeed };

// What TextReader::Open accepts: any file but a directory, or only a
// regular file (a FIFO is then refused at once instead of waiting for its
// writer).
enum class FileKinds { kAny, kRegularOnly };

// Which file an open file or a path is, to tell when two names meet.
struct FileIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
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
  // Closes the descriptor; throws IoError naming path when that fails.
  void Close(std::string_view path);
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

class TextReader {
 public:
  // Opens path for reading from its start and decides its line end.
  // Returns 0, or the errno (EISDIR for a directory, EINVAL for anything
  // but a regular file with kRegularOnly); throws IoError when reading
  // fails while the line end is decided.
  int Open(std::string_view path, FileKinds kinds = FileKinds::kAny);
  bool IsOpen() const { return file_.IsOpen(); }
  // True when no character remains or the next byte is Ctrl-Z.
  bool AtEnd();
  // Reads the next line into line; an empty line when at end.
  void ReadLine(Text& line);
  void Close();

  LineEnd lineEnd() const { return lineEnd_; }
  const FileIdentity& identity() const { return identity_; }

 private:
  bool Fill();
  void DecideLineEndBySeeking();
  void DecideLineEndByReadingAhead();

  FileHandle file_;
  std::string path_;
  FileIdentity identity_;
  LineEnd lineEnd_ = LineEnd::kCarriageReturn;
  char terminator_ = '\r';
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool endOfData_ = false;  // read() gave 0, or a Ctrl-Z was met
};

class TextWriter {
 public:
  // Creates path, or truncates it. Returns 0, or the errno.
  int Create(std::string_view path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Writes bytes unchanged. A piece that fits the buffer is copied right
  // here: this runs for every piece of every line of a listing.
  void Write(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) {
      WriteAfterFlush(bytes);
      return;
    }
    // An empty view may carry a null pointer, which memcpy must not see.
    if (bytes.empty()) return;
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void EndLine() { Write("\r\n"); }
  void WriteLine(std::string_view bytes) {
    Write(bytes);
    EndLine();
  }
  // Writes out what is buffered and closes the file. Dropping an open
  // writer closes it without writing out.
  void Close();

  const FileIdentity& identity() const { return identity_; }

 private:
  void WriteAfterFlush(std::string_view bytes);
  void Flush();
  void WriteOut(std::string_view bytes);

  FileHandle file_;
  std::string path_;
  FileIdentity identity_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

// Deletes the file at path; throws IoError when that fails.
void DeleteFile(std::string_view path);
