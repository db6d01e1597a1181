/*
 * Gives tests a throwaway directory, plain file access and text comparison. A ScratchDir claims
 * its directory on construction, its operator/ builds paths inside it for WriteFile and ReadFile,
 * and its destructor asks GoogleTest for the test's result before deleting anything. Crlf builds
 * expected bytes that SameBytes compares with the actual ones. The file system calls take an
 * error_code, so failures come back as false, an empty result or a shorter list instead of an
 * exception.
 */
#include "test_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A test may leave a directory without write or search permission behind.
void RemoveTree(const fs::path& path) {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a link to a directory is removed as a link and its
  // target's contents stay.
  fs::file_status status = fs::symlink_status(path, ignored);
  if (fs::is_directory(status)) {
    // Must come before the listing: without read and search permission ListDir would find no
    // names, and the final remove would fail on a directory that still has entries.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add,
                    ignored);
    for (const std::string& name : ListDir(path.string())) {
      RemoveTree(path / name);
    }
  }
  fs::remove(path, ignored);
}

// The backslash is escaped too, so a literal "\x0D" in the text can't be mistaken for a CR:
// "A\r\n" gives A\x0D\x0A. The unsigned char keeps bytes from 0x80 up from turning negative and
// printing more than two digits.
std::string Escape(std::string_view line) {
  std::string out;
  for (unsigned char c : line) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// "A\r\nB" gives "A\r\n" and "B". The pieces joined give the text again, so two different texts
// always differ in some piece, even if just in a line end.
std::vector<std::string> SplitKeepingEnds(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

}  // namespace

ScratchDir::ScratchDir() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = ".";
  std::random_device random;
  const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "qxlst-test-";
    for (int i = 0; i < 6; ++i) name += kAlphabet[random() % 36];
    // False when the name is already taken, so a directory left by another run is never adopted;
    // the next attempt draws a new name.
    if (fs::create_directory(base / name, error)) {
      path_ = (base / name).generic_string();
      return;
    }
  }
  std::abort();
}

ScratchDir::~ScratchDir() {
  const ::testing::TestInfo* info =
      ::testing::UnitTest::GetInstance()->current_test_info();
  // The info is null outside a running test; the directory is then removed.
  if (info && info->result()->Failed()) {
    std::fprintf(stderr, "kept scratch directory %s\n", path_.c_str());
    return;
  }
  RemoveTree(path_);
}

std::string ScratchDir::operator/(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// An error ends the walk and leaves the names found so far; a directory that can't be opened gives
// an empty list.
std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool MakeDirectory(const std::string& path) {
  std::error_code error;
  return fs::create_directory(path, error);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  // Binary mode keeps Windows from turning each LF into CR LF.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out.append(line);
    out += "\r\n";
  }
  return out;
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

::testing::AssertionResult SameBytes(std::string_view expected,
                                     std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::vector<std::string> want = SplitKeepingEnds(expected);
  std::vector<std::string> got = SplitKeepingEnds(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "contents differ at line " << (i + 1) << " (expected "
          << want.size() << " lines, got " << got.size() << ")\n";
  for (std::size_t k = i; k < i + 3; ++k) {
    failure << "  expected: "
            << (k < want.size() ? Escape(want[k]) : std::string("<none>")) << "\n"
            << "  actual:   "
            << (k < got.size() ? Escape(got[k]) : std::string("<none>")) << "\n";
  }
  return failure;
}

std::string LastLine(const std::string& output) {
  std::string_view text = output;
  // Drops all trailing line ends, so "A\nB\r\n\r\n" gives "B".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  std::size_t start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::vector<std::string>> MarkdownTableRows(
    const std::vector<std::string>& lines, const std::string& firstHeader) {
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (const std::string& line : lines) {
    if (line.rfind("|", 0) != 0) {
      inTable = false;
      continue;
    }
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
      cells.push_back(TrimBlanks(cell));
    }
    // The separator row is passed over before the state is looked at, so it counts neither as
    // header nor as body.
    if (cells.empty() || cells[0].rfind("---", 0) == 0) continue;
    if (!inTable) {
      inTable = cells[0] == firstHeader;
      continue;
    }
    rows.push_back(cells);
  }
  return rows;
}
