// The small board of the real-life tests: one area, one credited file, and
// a configuration around the jobs a test gives.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace real_life {

inline const std::string kSeparator(79, '-');

// One area, one file, credited: every job lists it.
inline const std::string kUploads = Crlf({
    kSeparator,
    "  Utilities",
    "",
    "File Name            Size Uploaded      Description",
    std::string(79, '='),
    "",
    "ARJ275.ZIP        312,874 2026-12-15    ARJ archiver",
    "                KARI NORDMANN           with docs",
    "",
});

// The file line of kUploads in a plain listing: the 12-column name, the
// size in 4, the joined description. It shows which night's listing a file
// is; tests that compare whole listings compare them with a lone run's.
inline const std::string kFileLine =
    "ARJ275.ZIP   312k ARJ archiver with docs\r\n";

// The other local user the tests are, as root.
inline constexpr uid_t kNobody = 65534;

inline std::string Config(const std::vector<std::string>& jobs,
                          const std::string& input = "UPLOADS.LST") {
  std::vector<std::string> lines = {"SYSOP=LARS TVEDT", "BBS=Test BBS",
                                    "INPUT=" + input};
  lines.insert(lines.end(), jobs.begin(), jobs.end());
  return Crlf(lines);
}

}  // namespace real_life
