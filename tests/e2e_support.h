// Running the built qxlst in a scratch directory and comparing what it
// wrote, byte for byte, for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A fresh directory under the system's temporary directory; removed when
// the test passed, kept (and named in the log) when it failed.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;        // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string output;     // standard output and standard error together
};

// Runs qxlst with args in dir, standard input from /dev/null, standard
// output captured. env entries "NAME=VALUE" are added; "NAME=" alone
// removes NAME.
RunResult RunQxlst(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});

// Runs a shell command line in dir (for `script`, which gives a terminal).
RunResult RunShell(const std::string& dir, const std::string& command);

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The names in dir, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);

// Each line followed by CR LF.
std::string Crlf(std::initializer_list<std::string_view> lines);
std::string Crlf(const std::vector<std::string>& lines);

// Equal bytes, or a failure showing the first differing line of each side
// with unprintable bytes escaped.
::testing::AssertionResult SameBytes(std::string_view expected,
                                     std::string_view actual);

// The last line of a run's output (without its line end).
std::string LastLine(const std::string& output);
