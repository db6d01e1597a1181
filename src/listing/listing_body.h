// The body of a listing: the walk through the board's upload list, with one
// centred header per file area and one line per file, crediting uploaders
// for the thanks section on the way.
#pragma once

#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// The run's state that the walk reads and updates.
struct WalkState {
  bool someoneCredited = false;  // never reset between jobs
  bool anyFileListed = false;
  bool atStart = true;
  int spinnerPhase = 1;
};

// The open files the walk works on.
struct ListingFiles {
  TextReader& uploadList;
  TextWriter& listing;
  TextWriter& creditFile;
};

// Writes every area header and file line of the upload list into the
// listing, and one credit-file line per credited upload.
// Requires: uploadList open at its start, listing open after the banner,
// creditFile open for writing.
void ProcessUploadList(ListingFiles files, const ListingJob& job,
                       std::string_view sysopName, WalkState& state,
                       ProgressDisplay& display);
