// The credit file: where the walk collects the uploaders it credits, and
// where the thanks section reads them back. One owner for its writer, its
// reader and whether it exists, so that its operations keep one order.
#pragma once

#include <string>
#include <string_view>

#include "support/text_file.h"

class CreditFile {
 public:
  explicit CreditFile(std::string_view path) : path_(path) {}
  CreditFile(const CreditFile&) = delete;
  CreditFile& operator=(const CreditFile&) = delete;

  // Makes the file anew, refusing one that exists: 0, or the errno.
  int Create();
  // Keeps nothing: for a walk that must write no file.
  void OpenSink();
  // Where the walk appends its lines.
  TextWriter& writer() { return writer_; }
  // Closes the writer and opens the file for reading from its start;
  // nullptr when it cannot be opened again.
  TextReader* Rewind();
  // True after Rewind opened the file for reading, until Remove.
  bool rewound() const { return reader_.IsOpen(); }
  // Closes what is open and deletes the file, checked like any deletion;
  // then it is gone until created again.
  void Remove();
  bool gone() const { return gone_; }

  const std::string& path() const { return path_; }
  const FileIdentity& identity() const { return writer_.identity(); }

 private:
  std::string path_;
  TextWriter writer_;
  TextReader reader_;
  bool gone_ = true;
};
