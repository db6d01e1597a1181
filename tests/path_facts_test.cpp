// How each platform spells paths: the folder of a path, two spellings of
// one name, and the quirks that --check reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/path_facts.h"

namespace {

// The platform is told by asking IsPathSeparator about a backslash, not by a preprocessor macro.
// Each table below holds an expectation for both platforms, and this picks the one that the
// current run compares.
bool OnWindows() { return IsPathSeparator('\\'); }

// A root keeps its separator, since without it the folder would be another one: "C:\NEW.TXT" gives
// "C:\", while "C:NEW.TXT" gives "C:", the current folder of that drive. Below a root the
// separator is dropped, as in "WWW".
TEST(PathFacts, FolderOfAPath) {
  const struct {
    const char* path;
    const char* linux;
    const char* windows;
  } cases[] = {
      {"NEW.TXT", ".", "."},
      {"WWW/NEW.TXT", "WWW", "WWW"},
      {"/NEW.TXT", "/", "/"},
      {"WWW\\NEW.TXT", ".", "WWW"},
      {"C:\\NEW.TXT", ".", "C:\\"},
      {"C:NEW.TXT", ".", "C:"},
      {"\\\\server\\share\\NEW.TXT", ".", "\\\\server\\share\\"},
      {"\\\\server\\share\\WWW\\NEW.TXT", ".", "\\\\server\\share\\WWW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), OnWindows() ? c.windows : c.linux);
  }
}

TEST(PathFacts, SpellingsOfOneName) {
  const struct {
    const char* a;
    const char* b;
    bool linux, windows;
  } cases[] = {
      {"NEW.TXT", "./NEW.TXT", true, true},
      {"NEW.TXT", "new.txt", false, true},
      {"WWW/NEW.TXT", "WWW\\NEW.TXT", false, true},
      {"NEW.TXT", "NEW.TXT.", false, true},
      {"NEW.TXT", "OLD.TXT", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    // Only equality of the two results is checked, so the form that ComparablePath gives a path
    // may change freely.
    EXPECT_EQ(ComparablePath(c.a) == ComparablePath(c.b),
              OnWindows() ? c.windows : c.linux);
  }
}

// Keeps the order and any repeats of the facts, so a row with two quirks also fixes which one is
// reported first.
std::vector<PathQuirk> QuirksOf(const char* path) {
  std::vector<PathQuirk> quirks;
  for (const PathFact& fact : PathFactsOf(path)) quirks.push_back(fact.quirk);
  return quirks;
}

TEST(PathFacts, QuirksOfASpelling) {
  using Q = PathQuirk;
  const struct {
    const char* path;
    // After the "\\?\" prefix Windows takes a name literally, so the final dot in that row is no
    // kDroppedEnd. "\xC3\x85" is one whole UTF-8 character; "\xC5" or "\xC3" before a dot is a
    // broken sequence, hence kAnsiName.
    std::vector<Q> linux, windows;
  } cases[] = {
      {"WWW/NEW.TXT", {}, {}},
      {"WWW\\NEW.TXT", {Q::kBackslash}, {}},
      {"D:\\WEB\\NEW.TXT", {Q::kBackslash, Q::kDriveLetter}, {}},
      {"\\\\?\\D:\\WEB\\NEW.TXT.", {Q::kBackslash}, {}},
      {"\"NEW.TXT\"", {Q::kQuote}, {Q::kRefusedCharacter}},
      {"NEW?.TXT", {}, {Q::kRefusedCharacter}},
      {"WWW/A:B.TXT", {}, {Q::kColon}},
      {"NEW.TXT.", {}, {Q::kDroppedEnd}},
      {"nul.txt", {}, {Q::kDeviceName}},
      {"COM1", {}, {Q::kDeviceName}},
      {"COM10.TXT", {}, {}},
      {"CONIN$", {}, {Q::kDeviceName}},
      {"\\\\.\\pipe\\BOARD", {Q::kBackslash}, {Q::kDeviceName}},
      {"\xC3\x85.TXT", {}, {Q::kUtf8Name}},
      {"\xC5.TXT", {}, {Q::kAnsiName}},
      {"\xC3.TXT", {}, {Q::kAnsiName}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(QuirksOf(c.path), OnWindows() ? c.windows : c.linux);
  }
}

// Only NUL may be a listing: it keeps nothing and waits for nothing.
TEST(PathFacts, DevicesThatWindowsOpensInPlaceOfAFile) {
  const struct {
    const char* path;
    // An empty string means that the path names no device, as for "COM0" or a device word used as
    // a folder.
    const char* device;  // on Windows; Linux names none
  } cases[] = {
      {"CON.CFG", "CON"},
      {"aux", "AUX"},
      {"WWW\\prn.txt", "PRN"},
      {"C:lpt1", "LPT1"},
      {"COM9 .TXT", "COM9"},
      {"NUL.", "NUL"},
      {"conout$", "CONOUT$"},
      {"CONIN$", "CONIN$"},
      {"\\\\.\\COM3", "\\\\.\\COM3"},
      {"\\\\.\\pipe\\BOARD", "\\\\.\\pipe\\BOARD"},
      {"\\\\?\\C:\\CON", ""},
      {"CON\\NEW.TXT", ""},
      {"CONSOLE.TXT", ""},
      {"COM0", ""},
      {"CONIN$.TXT", ""},
      {"NEW.TXT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DeviceNamedBy(c.path), OnWindows() ? c.device : "");
    for (const PathFact& fact : PathFactsOf(c.path)) {
      if (fact.quirk != PathQuirk::kDeviceName) continue;
      EXPECT_EQ(fact.becomes, c.device);
      // "NUL." becomes "NUL" and must not be refused; "aux" becomes "AUX" and must be.
      EXPECT_EQ(fact.refused, fact.becomes != "NUL");
    }
  }
}

}  // namespace
