// One whole listing, in the order its parts appear: banner, the board's
// header lines, body, grand total, thanks section, the board's footer
// lines, credit line.
#pragma once

#include <string_view>

#include "listing/acknowledgements.h"
#include "listing/listing_body.h"
#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "support/text_file.h"

// The board's own files of a job ("/HEAD=", "/FOOT="), open for reading at
// their start; nullptr where the job names none. Their lines go into the
// listing unchanged, colour codes and all.
struct HeaderAndFooter {
  TextReader* header = nullptr;
  TextReader* footer = nullptr;
};

struct ListingResult {
  WalkResult walk;
  // The credit file could not be opened again; the listing stops after
  // its body, without thanks section and credit line.
  bool creditFileNotReopened = false;
};

// Writes the listing for job into files.listing. The grand total comes
// only with "/TOTALS" and when a file was listed, the thanks section only
// with "/ACK" and when the walk credited someone: then the credit file is
// rewound and left open for reading.
// With a filter, only the files it lets through are listed, totalled and
// thanked for; with a selection, its areas and files (ProcessUploadList);
// places, when given, is told where the banner ends and where the walk's
// area headers and file lines begin; marks, where its areas and files
// stand.
// Requires: files as ProcessUploadList requires them; listing empty.
// The header and footer are read to their end, and left open.
ListingResult GenerateListing(ListingFiles files, HeaderAndFooter board,
                              const ListingJob& job, const BoardRules& rules,
                              UploaderTable& uploaders,
                              ProgressDisplay& display,
                              FileFilter* filter = nullptr,
                              const JobSelection* selection = nullptr,
                              ListingPlaces* places = nullptr,
                              ListingMarks* marks = nullptr);
