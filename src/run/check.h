// `qxlst --check`: reads a configuration and the upload list it names as a
// run would, writes no file, and reports what would go wrong or probably
// not as meant.
#pragma once

#include <string_view>

// Checks the configuration at configPath and its upload list, prints the
// findings and their summary on standard output and returns the exit
// status: 0 when clean, 1 with warnings only, 2 with any error.
// Requires: InitConsole has run (the check silences it).
int RunCheck(std::string_view configPath);
