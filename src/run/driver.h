// The run from start to exit screen: configuration, sources, one listing
// per FILE= line, clean-up. Owns every file the run touches.
#pragma once

#include <string_view>

#include "listing/acknowledgements.h"
#include "listing/listing_body.h"
#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "run/configuration.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// Where the walk collects the uploaders for the thanks section.
inline constexpr std::string_view kCreditFileName = "QXLST151.$$$";

struct RunState {
  // What the configuration asks for
  Settings settings;
  Text configLine;
  ListingJob job;

  // Open files
  TextReader configFile;
  TextReader uploadList;
  TextWriter creditFile;      // while the walk appends to it
  TextReader creditReader;    // while the thanks section reads it back
  TextWriter listing;

  // Progress of the run
  WalkState walk;
  bool creditFileGone = false;
  UploaderTable uploaders;
  ProgressDisplay display;
};

// The configuration path: the first argument, or "QXLST.CFG" without one.
std::string_view ChooseConfigPath(int argc, char** argv);

// The job a FILE= line asks for.
ListingJob DecodeJob(std::string_view jobLine);

// Runs the whole program on the given arguments; ends the process through
// the exit screen (or the I/O failure report) and never returns.
[[noreturn]] void RunQxlst(int argc, char** argv);
