/*
 * Answers questions about a path from file metadata and its spelling, without opening anything.
 * The checks that ask the system copy the view into a string first, since stat, lstat and
 * faccessat need a terminating NUL. The others judge the text alone, with "/" as the sole
 * separator, and no state is kept between calls.
 */
#include "support/path_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

namespace {

PathKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  // Devices, pipes and sockets end here, and so does a symbolic link when st comes from lstat.
  return PathKind::kOther;
}

}  // namespace

PathKind KindOfPath(std::string_view path) {
  struct stat st;
  std::string name(path);
  // Any failure reads as missing, also a dangling link or a folder that may not be searched.
  return stat(name.c_str(), &st) == 0 ? KindOf(st) : PathKind::kMissing;
}

PathKind KindOfName(std::string_view path) {
  struct stat st;
  std::string name(path);
  return lstat(name.c_str(), &st) == 0 ? KindOf(st) : PathKind::kMissing;
}

bool MayWrite(std::string_view path) {
  std::string name(path);
  return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
}

bool IsPathSeparator(char c) { return c == '/'; }

std::string_view FolderPrefixOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view()
                                         : path.substr(0, slash + 1);
}

std::string DirectoryOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // "/etc" has its slash at 0 and keeps the root; "a/b" gives "a".
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// A device is reached here only through a path to it, like any file.
std::string DeviceNamedBy(std::string_view) { return ""; }

// Windows spellings mean nothing here: they become part of a name.
std::vector<PathFact> PathFactsOf(std::string_view path) {
  std::vector<PathFact> facts;
  if (path.find('\\') != std::string_view::npos) {
    facts.push_back({PathQuirk::kBackslash, false, "\\", ""});
  }
  if (path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0]))) {
    facts.push_back({PathQuirk::kDriveLetter, false,
                     std::string(path.substr(0, 2)), ""});
  }
  if (!path.empty() && (path.front() == '"' || path.front() == '\'')) {
    facts.push_back({PathQuirk::kQuote, false, std::string(1, path.front()),
                     ""});
  }
  return facts;
}

// The length test keeps "./" itself from becoming empty; "././a" becomes "a".
std::string ComparablePath(std::string_view path) {
  while (path.size() > 2 && path.substr(0, 2) == "./") path.remove_prefix(2);
  return std::string(path);
}
