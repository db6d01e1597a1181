// The configuration file: its header (who the operator is, the board's
// name, the upload list to read) and, after it, the job lines, one listing
// per FILE= line.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "listing/listing_job.h"
#include "run/exit_screen.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

inline constexpr std::string_view kDefaultConfigPath = "QXLST.CFG";

struct Settings {
  Text configPath;
  BoundedText<23> sysopName;
  BoundedText<30> boardName;  // required, though no listing prints it
  Text inputPath;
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

// The listing that the current line asks for, when it is a FILE= line.
std::optional<ListingJob> CurrentJob(const ConfigFile& config);

// Reads the next line; false, reading nothing, when the file is at its end.
bool NextLine(ConfigFile& config);
