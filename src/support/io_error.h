// The file layer's one failure: which operation failed on which path, and
// the system's error number. Thrown where a read, write, close or delete
// fails, and caught once, at the top of the run or of the viewer.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class IoError : public std::exception {
 public:
  // error 0 (a short write without an errno) counts as EIO.
  IoError(int error, std::string_view doing, std::string_view path,
          std::string_view why = {});

  int error() const { return error_; }
  // The operation, as a verb: "reading", "writing", "closing", ...
  const std::string& doing() const { return doing_; }
  const std::string& path() const { return path_; }
  // "I/O error N (reason) while <doing> <path>", and ": <why>" when the
  // system's reason alone would mislead.
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int error_;
  std::string doing_;
  std::string path_;
  std::string text_;
};
