// Scratch directories and whole-file helpers shared by the unit tests and
// the end-to-end tests; portable, so that the unit tests build for Windows
// too.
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

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
// True when path names anything, a dangling symbolic link included.
bool FileExists(const std::string& path);
// The names in dir, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);
// True when a new directory was made at path.
bool MakeDirectory(const std::string& path);

// Each line followed by CR LF.
std::string Crlf(std::initializer_list<std::string_view> lines);
std::string Crlf(const std::vector<std::string>& lines);

// Equal bytes, or a failure showing the first differing line of each side
// with unprintable bytes escaped.
::testing::AssertionResult SameBytes(std::string_view expected,
                                     std::string_view actual);

// text without its leading and trailing blanks.
std::string TrimBlanks(const std::string& text);
// text's lines, without their line ends (LF, or CR LF).
std::vector<std::string> SplitLines(const std::string& text);
// The body rows of every Markdown table among lines whose first header
// cell is firstHeader, each row as its cells, trimmed.
std::vector<std::vector<std::string>> MarkdownTableRows(
    const std::vector<std::string>& lines, const std::string& firstHeader);

// The last line of a run's output (without its line end).
std::string LastLine(const std::string& output);
