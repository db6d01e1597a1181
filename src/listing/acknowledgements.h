// The thanks section at the end of a "/ACK" listing: every credited
// uploader once, in the order of their first upload, in proper case,
// wrapped into indented lines between two rules.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// Hashes names by view, so that looking up a name that is already known
// builds no string.
struct UploaderHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

// The uploaders of one section. Only distinct names are kept, so memory
// grows with the number of uploaders, not with the number of uploads.
struct UploaderTable {
  std::size_t count = 0;  // credit lines loaded
  std::unordered_set<std::string, UploaderHash, std::equal_to<>>
      seen;                                // every distinct slot
  std::vector<const std::string*> names;   // first occurrences, in order
};

// Requires: creditFile open for reading at its start, listing open.
// spinnerPhase goes on from where the walk left it.
void WriteAcknowledgements(TextReader& creditFile, TextWriter& listing,
                           const ListingJob& job, UploaderTable& table,
                           int& spinnerPhase, ProgressDisplay& display);
