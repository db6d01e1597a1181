// What a path names now, for a check that must not open or change
// anything: whether it is there, a directory or a file, and whether the
// run could write it; and how this platform spells paths (separators,
// drive letters and UNC names, the names it refuses or changes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class PathKind { kMissing, kRegular, kDirectory, kOther };

// What path leads to, symbolic links followed.
PathKind KindOfPath(std::string_view path);
// What the name itself is, a symbolic link not followed (kOther for one).
PathKind KindOfName(std::string_view path);
// True when the run, with its effective rights, may write path (a file, or
// a directory to make files in).
bool MayWrite(std::string_view path);

// True for a character that separates a path's folders ("/"; on Windows
// "\" too).
bool IsPathSeparator(char c);
// path up to and including its last separator, or its drive ("C:") when
// it has none; empty for a plain name. A name beside path starts with it.
std::string_view FolderPrefixOf(std::string_view path);
// The folder that holds what path names: the prefix without its last
// separator, but a root keeps it ("/", "C:\", "\\server\share\"); "." for
// a plain name.
std::string DirectoryOf(std::string_view path);

// path as the platform tells names apart, so that two spellings of one
// name compare equal: a leading "./" dropped; on Windows "/" as "\", ASCII
// letters in one case and the trailing blanks and dots of the last name
// dropped.
std::string ComparablePath(std::string_view path);

// What the platform makes of a path's spelling that a sysop may not
// expect.
enum class PathQuirk {
  kBackslash,         // Linux: a backslash is part of a file name
  kDriveLetter,       // Linux: "C:" is part of a file name
  kQuote,             // a quote, which no shell removes from a key's value
  kRefusedCharacter,  // Windows: one of < > " | ? * or a control byte
  kColon,             // Windows: ":" anywhere but after a drive letter
  kDroppedEnd,        // Windows: a name's trailing blanks and dots go
  kDeviceName,        // Windows: a device (DeviceNamedBy), no file
  kUtf8Name,          // Windows: non-ASCII bytes taken as UTF-8
  kAnsiName,          // Windows: non-ASCII bytes that are no UTF-8, taken
                      // in the ANSI code page
};

struct PathFact {
  PathQuirk quirk;
  bool refused;        // no file of this name can be made
  std::string part;    // the character or name concerned
  std::string becomes; // kDroppedEnd: the name as it is made; kDeviceName:
                       // the device; kUtf8Name, kAnsiName: the name the
                       // system is given, in UTF-8
};

// The device path names, which the system opens in place of a file: on
// Windows CON, PRN, AUX, NUL, COM1-9 and LPT1-9 as the last name, with or
// without an extension, CONIN$, CONOUT$ (in upper case), or a whole "\\.\"
// path; empty when path names none, and always on Linux.
std::string DeviceNamedBy(std::string_view path);
// The device that keeps nothing written to it, which a listing may name.
inline constexpr std::string_view kNullDevice = "NUL";

// The quirks of path's spelling, in the order they occur.
std::vector<PathFact> PathFactsOf(std::string_view path);
