// The thanks section at the end of a "/ACK" listing: every credited
// uploader once, in the order of their first upload, in proper case,
// wrapped into indented lines between two rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// The uploaders of one section. Only distinct names are kept, so memory
// grows with the number of uploaders, not with the number of uploads.
struct UploaderTable {
  std::size_t count = 0;               // credit lines loaded
  std::vector<BoundedText<23>> names;  // first occurrences, in order
  std::vector<std::uint64_t> slots;    // hash index over names; 0 is free
};

// Requires: creditFile open for reading at its start, listing open.
// spinnerPhase goes on from where the walk left it.
void WriteAcknowledgements(TextReader& creditFile, TextWriter& listing,
                           const ListingJob& job, UploaderTable& table,
                           int& spinnerPhase, ProgressDisplay& display);
