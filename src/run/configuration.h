// The configuration file: its header (who the operator is, the board's
// name, the upload list to read) and, after it, the job lines, one listing
// per FILE= line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_job.h"
#include "run/exit_screen.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

inline constexpr std::string_view kDefaultConfigPath = "QXLST.CFG";

struct Settings {
  std::string configPath;     // whole, as given: only messages are cut
  BoundedText<23> sysopName;
  BoundedText<30> boardName;  // required, though no listing prints it
  Text inputPath;
  bool inputPathCut = false;  // the INPUT= line that counts was too long
  std::vector<Text> hiddenAreas;  // the HIDE= patterns
};

// The configuration file, open from the header on until the end of the
// run, and the line last read from it.
struct ConfigFile {
  TextReader reader;
  Text line;
};

// Opens settings.configPath, reads the header into settings and leaves
// config at the first "FILE=" line. Returns the failure when the file
// cannot be opened (status 1) or the header is incomplete (status 2).
std::optional<RunFailure> ReadConfiguration(Settings& settings,
                                            ConfigFile& config);

// A FILE= line: the listing it asks for, and whether the line was too long
// and lost its end (a path's end or an option alike).
struct JobLine {
  ListingJob job;
  bool cut = false;
};

// The header key a line sets ("SYSOP=", "BBS=", "INPUT=", "HIDE="), as
// the header is read; empty for any other line.
std::string_view HeaderKeyOf(std::string_view line);

// The listing a FILE= line asks for.
ListingJob DecodeJob(std::string_view jobLine);

// The job of the current line, when it is a FILE= line.
std::optional<JobLine> CurrentJob(const ConfigFile& config);

// Reads the next line; false, reading nothing, when the file is at its end.
bool NextLine(ConfigFile& config);
