// Line-oriented text files with the rules of the DOS text-file layer: a CR
// ends a line (an LF straight after it is skipped, a lone LF is an ordinary
// character), lines are cut to 255 characters, a Ctrl-Z byte ends the file,
// and written lines end with CR LF. A file that holds no CR before its first
// Ctrl-Z (or none at all) is read with LF as its line end instead, so that
// files from Unix editors work. Both classes stream through large buffers.
//
// Opening and creating report their errno to the caller; every other
// failure (reading, writing, closing) ends the run through FailIo.
#pragma once

#include <sys/types.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/bounded_text.h"

enum class LineEnd { kCarriageReturn, kLineFeed };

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

class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Opens path for reading from its start and decides its line end.
  // Returns 0, or the errno (EISDIR for a directory).
  int Open(std::string_view path);
  bool IsOpen() const { return fd_ >= 0; }
  // True when no character remains or the next byte is Ctrl-Z.
  bool AtEnd();
  // Reads the next line into line; an empty line when at end.
  void ReadLine(Text& line);
  void Close();

  LineEnd lineEnd() const { return lineEnd_; }
  const FileIdentity& identity() const { return identity_; }
  const std::string& path() const { return path_; }

 private:
  bool Fill();
  void DecideLineEndBySeeking();
  void DecideLineEndByReadingAhead();

  int fd_ = -1;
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
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();

  // Creates path, or truncates it. Returns 0, or the errno.
  int Create(std::string_view path);
  bool IsOpen() const { return fd_ >= 0; }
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
  // Writes out what is buffered and closes the file.
  void Close();

  const FileIdentity& identity() const { return identity_; }
  const std::string& path() const { return path_; }

 private:
  void WriteAfterFlush(std::string_view bytes);
  void Flush();
  void WriteOut(std::string_view bytes);

  int fd_ = -1;
  std::string path_;
  FileIdentity identity_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

// Deletes the file at path; a failure ends the run through FailIo.
void DeleteFile(std::string_view path);
