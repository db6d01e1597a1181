// The body of a listing: the walk through the board's upload list, with one
// centred header per file area and one line per file, crediting uploaders
// for the thanks section on the way.
#pragma once

#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "listing/totals.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// What one walk found.
struct WalkResult {
  bool anyFileListed = false;    // at least one file line written
  bool someoneCredited = false;  // at least one credit-file line written
  ListingTotals totals;          // of the file lines written
};

// The open files the walk works on.
struct ListingFiles {
  TextReader& uploadList;
  TextWriter& listing;
  TextWriter& creditFile;
};

// Writes every area header and file line of the upload list into the
// listing (with "/TOTALS", a totals line under each area's last file
// line), and one credit-file line per credited upload, showing its
// progress on display.
// Requires: uploadList open at its start, listing open after the banner,
// creditFile open for writing.
WalkResult ProcessUploadList(ListingFiles files, const ListingJob& job,
                             std::string_view sysopName,
                             ProgressDisplay& display);
