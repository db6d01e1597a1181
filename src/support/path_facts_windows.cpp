/*
 * Asks the system for a path's attributes through its wide name, and works out the rest from the
 * spelling. PathFactsOf gathers the quirks in a fixed order: encoding, refused characters, dropped
 * name ends, then the device that DeviceNamedBy finds. Both split the path with NamesOf once a
 * drive is cut off, and both treat a "\\?\" path apart, because the usual name rules do not hold
 * behind it. DirectoryOf builds on FolderPrefixOf, and no state is kept between calls.
 */
#include "support/path_facts.h"

#include <windows.h>

#include <cctype>
#include <string>

#include "support/cp437.h"
#include "support/windows_files.h"

namespace {

PathKind KindOfAttributes(DWORD attributes) {
  // This test must come first: the invalid value has all bits set, so a missing path would
  // otherwise pass as a directory. Any failure of the query counts as missing.
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  return PathKind::kRegular;
}

}  // namespace

PathKind KindOfPath(std::string_view path) {
  return KindOfAttributes(GetFileAttributesW(WideNameOf(path).c_str()));
}

// Windows opens a link's target like any file: the name is what it reaches.
PathKind KindOfName(std::string_view path) { return KindOfPath(path); }

// Permissions come from the directory's security here, which only an open
// tells; the read-only attribute is what refuses a listing.
bool MayWrite(std::string_view path) {
  DWORD attributes = GetFileAttributesW(WideNameOf(path).c_str());
  // The directory test comes before the read-only one because that attribute on a folder does not
  // stop files from being made in it. A missing path gives false.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         ((attributes & FILE_ATTRIBUTE_DIRECTORY) ||
          !(attributes & FILE_ATTRIBUTE_READONLY));
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

namespace {

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         std::isalpha(static_cast<unsigned char>(path[0]));
}

// "\\server\share\": two separators, the server, one, the share, one.
bool IsShareRoot(std::string_view prefix) {
  if (prefix.size() < 2 || !IsPathSeparator(prefix[0]) ||
      !IsPathSeparator(prefix[1])) {
    return false;
  }
  std::size_t separators = 0;
  for (char c : prefix.substr(2)) separators += IsPathSeparator(c) ? 1 : 0;
  // After the leading pair, "\\server\share\" has two separators and is a root;
  // "\\server\share\dir\" has three and is not.
  return separators <= 2;
}

// Expects name in upper case and without its extension, as DeviceNamedBy prepares it. COM0 and
// COM10 do not match.
bool IsDeviceName(std::string_view name) {
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kDevices) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.substr(0, 3) == "COM" ||
                              name.substr(0, 3) == "LPT") &&
         name[3] >= '1' && name[3] <= '9';
}

// "\\?\" and "\\.\" lead into the namespaces behind the drives.
bool HasNamespacePrefix(std::string_view path, char which) {
  return path.size() >= 4 && IsPathSeparator(path[0]) &&
         IsPathSeparator(path[1]) && path[2] == which &&
         IsPathSeparator(path[3]);
}

// Bytes above 0x7F stay as they are, so UTF-8 sequences remain whole and the locale has no say.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The names of path between its separators, after a drive or a "\\?\"
// prefix.
std::vector<std::string_view> NamesOf(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  // The end of the path counts as a separator, so that the last name is taken too. Empty names are
  // skipped, which lets callers use name.back() freely: "a\\b\" gives "a" and "b".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsPathSeparator(path[i])) {
      if (i > start) names.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return names;
}

// The name the system is given for bytes above 0x7F (WideNameOf), which
// --check shows as the run will make it.
void AddEncoding(std::string_view path, std::vector<PathFact>& facts) {
  bool high = false;
  for (char c : path) high = high || static_cast<unsigned char>(c) >= 0x80;
  if (!high) return;
  facts.push_back({LooksLikeUtf8(path) ? PathQuirk::kUtf8Name
                                       : PathQuirk::kAnsiName,
                   false, std::string(path), NarrowNameOf(WideNameOf(path))});
}

void AddRefusedCharacters(std::string_view path, std::size_t from,
                          std::vector<PathFact>& facts) {
  // Each character is reported once, however often it occurs.
  std::string seen;
  for (std::size_t i = from; i < path.size(); ++i) {
    const char c = path[i];
    // Without the cast, a byte above 0x7F could be negative where char is signed and pass for a
    // control byte.
    const bool control = static_cast<unsigned char>(c) < 0x20;
    const bool refused =
        control || std::string_view("<>\"|?*").find(c) != std::string_view::npos;
    // The drive's colon is looked for after the prefix: in "\\?\C:\x" from is 4 and the colon at 5
    // is accepted. In "C:\a:b" the second colon is reported.
    const bool colon =
        c == ':' && !(i == from + 1 && HasDrive(path.substr(from)));
    if (!(refused || colon) || seen.find(c) != std::string::npos) continue;
    seen += c;
    facts.push_back({colon ? PathQuirk::kColon : PathQuirk::kRefusedCharacter,
                     true, std::string(1, c), ""});
  }
}

}  // namespace

std::string_view FolderPrefixOf(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) return path.substr(0, separator + 1);
  if (HasDrive(path)) return path.substr(0, 2);
  return {};
}

std::string DirectoryOf(std::string_view path) {
  std::string_view prefix = FolderPrefixOf(path);
  if (prefix.empty()) return ".";
  if (!IsPathSeparator(prefix.back())) return std::string(prefix);  // "C:"
  std::string_view folder = prefix.substr(0, prefix.size() - 1);
  // A root must keep its separator: "C:" without it means the current folder of that drive, and
  // the "\" of "\x" would leave nothing.
  const bool root = folder.empty() || (folder.size() == 2 && HasDrive(folder)) ||
                    IsShareRoot(prefix);
  return std::string(root ? prefix : folder);
}

std::string DeviceNamedBy(std::string_view path) {
  if (HasNamespacePrefix(path, '.')) return std::string(path);
  // Behind "\\?\" reserved names are files like any other.
  if (HasNamespacePrefix(path, '?')) return "";
  // The drive goes first, so that "C:nul" yields the name "nul".
  std::vector<std::string_view> names =
      NamesOf(path.substr(HasDrive(path) ? 2 : 0));
  // The empty test also guards path.back() for an empty path. A path that ends in a separator
  // names a folder, so "nul\" is no device.
  if (names.empty() || IsPathSeparator(path.back())) return "";
  // The system drops a name's trailing blanks and dots before it looks.
  std::string_view last = names.back();
  // When a name is all blanks and dots, npos + 1 wraps to 0 and last becomes empty.
  last = last.substr(0, last.find_last_not_of(" .") + 1);
  const std::string whole = UpperAscii(last);
  // These two are compared before the extension is cut, so "CONIN$.txt" is not taken for the
  // console.
  if (whole == "CONIN$" || whole == "CONOUT$") return whole;
  std::string_view base = last.substr(0, last.find('.'));
  // Blanks before the extension go as well: "com1 .log" is cut to "com1 ", then to "com1", and is
  // found as COM1.
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  const std::string device = UpperAscii(base);
  return IsDeviceName(device) ? device : "";
}

std::vector<PathFact> PathFactsOf(std::string_view path) {
  std::vector<PathFact> facts;
  // Skips the four characters of the prefix, or else the "?" of "\\?\" would be reported as
  // refused.
  const std::size_t from =
      HasNamespacePrefix(path, '?') || HasNamespacePrefix(path, '.') ? 4 : 0;
  AddEncoding(path, facts);
  AddRefusedCharacters(path, from, facts);
  // Behind "\\?\" names reach the file system as they stand.
  if (from > 0 && path[2] == '?') return facts;
  std::vector<std::string_view> names =
      NamesOf(path.substr(HasDrive(path) ? 2 : from));
  // Folder names are looked at as well as the last one.
  for (std::string_view name : names) {
    if (name == "." || name == ".." ||
        (name.back() != ' ' && name.back() != '.')) {
      continue;
    }
    std::size_t keep = name.find_last_not_of(" .");
    // A name of nothing but blanks and dots, such as "...", has no shorter form to report.
    if (keep == std::string_view::npos) continue;
    facts.push_back({PathQuirk::kDroppedEnd, false, std::string(name),
                     std::string(name.substr(0, keep + 1))});
  }
  if (std::string device = DeviceNamedBy(path); !device.empty()) {
    // A path such as "nul.txt" is reported but not refused, since its device is NUL; "con.txt" is
    // refused.
    facts.push_back({PathQuirk::kDeviceName, device != kNullDevice,
                     std::string(path), device});
  }
  return facts;
}

std::string ComparablePath(std::string_view path) {
  std::string name = UpperAscii(path);
  for (char& c : name) {
    // Has to precede the search for the last separator below, which looks for "\" alone.
    if (c == '/') c = '\\';
  }
  // The last name's trailing blanks and dots go, as Windows drops them.
  const std::size_t start = name.rfind('\\') + 1;  // 0 without a separator
  const std::string_view last = std::string_view(name).substr(start);
  // "." and ".." are folders in their own right and would lose their dots here.
  if (last != "." && last != "..") {
    const std::size_t keep = last.find_last_not_of(" .");
    if (keep != std::string_view::npos) name.resize(start + keep + 1);
  }
  // Traced through, "./Out.txt." becomes ".\OUT.TXT.", then ".\OUT.TXT", and at last "OUT.TXT".
  std::string_view rest = name;
  while (rest.size() > 2 && rest.substr(0, 2) == ".\\") rest.remove_prefix(2);
  return std::string(rest);
}
