// The thanks section at the end of a "/ACK" listing: every credited
// uploader once, in the order of their first upload, in proper case,
// wrapped into indented lines between two rules.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// The uploaders of one section. Only distinct names are kept, so memory
// grows with the number of uploaders, not with the number of uploads.
struct UploaderTable {
  std::size_t count = 0;                   // credit lines loaded
  std::unordered_set<std::string> seen;    // every distinct slot
  std::vector<const std::string*> names;   // first occurrences, in order
};

// Requires: creditFile open for reading at its start, listing open.
// spinnerPhase goes on from where the walk left it.
void WriteAcknowledgements(TextReader& creditFile, TextWriter& listing,
                           const ListingJob& job, UploaderTable& table,
                           int& spinnerPhase, ProgressDisplay& display);
