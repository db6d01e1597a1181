// `qxlst --check`: reads a configuration and the upload list it names as a
// run would, writes no file, and reports what would go wrong or probably
// not as meant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Whether the report also says, for each FILE= line, what the job will
// write (`-v`).
enum class CheckDetail { kFindings, kNotes };

struct CheckReport {
  std::string text;  // the findings and their summary line
  int status;        // 0 when clean, 1 with warnings only, 2 with any error
};

// Checks the configuration at configPath and its upload list; writes no
// file, and silences the console for good (the walk would draw on it).
// The night whose announcements the notes count is clock's (seconds since
// 1970), the clock's own without it.
CheckReport CheckBoard(std::string_view configPath, CheckDetail detail,
                       std::optional<std::int64_t> clock = std::nullopt);

// The same, printed on standard output; returns the report's status.
// Requires: InitConsole has run.
int RunCheck(std::string_view configPath, CheckDetail detail,
             std::optional<std::int64_t> clock = std::nullopt);
