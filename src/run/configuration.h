// The configuration file's header: who the operator is, the board's name
// and the upload list to read. The job lines after it belong to the driver.
#pragma once

#include "support/bounded_text.h"
#include "support/text_file.h"

inline constexpr std::string_view kDefaultConfigPath = "QXLST.CFG";

struct Settings {
  Text configPath;
  BoundedText<23> sysopName;
  BoundedText<30> boardName;  // required, though no listing prints it
  Text inputPath;
};

// Opens settings.configPath, reads the header into settings and leaves
// configFile open with the first "FILE=" line in configLine. Ends the run
// through the exit screen when the file cannot be opened (status 1) or the
// header is incomplete (status 2).
void ReadConfiguration(Settings& settings, TextReader& configFile,
                       Text& configLine);

// The header part of ReadConfiguration, on a configFile open at its start:
// false when the file ends before a "FILE=" line or a key is missing.
bool ReadConfigurationHeader(Settings& settings, TextReader& configFile,
                             Text& configLine);
