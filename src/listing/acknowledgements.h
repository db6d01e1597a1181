// The thanks section at the end of a "/ACK" listing: every credited
// uploader once, in the order of their first upload, in proper case,
// wrapped into indented lines between two rules.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// The uploaders of one section: each distinct name once, in the order of
// its first upload. Only distinct names are kept, so memory grows with the
// number of uploaders, not with the number of uploads.
class UploaderTable {
 public:
  // Forgets every name, keeping the memory for the next section.
  void Clear();
  // Adds each name of batch, in order, unless the same text (case and
  // trailing blanks count) is already in the table.
  void InsertEachNew(std::span<const BoundedText<23>> batch);
  // The names, first occurrences only, in order.
  const std::vector<BoundedText<23>>& names() const { return names_; }

 private:
  void Insert(std::string_view name, std::uint32_t tag);
  void GrowIndex();

  std::vector<BoundedText<23>> names_;
  // A flat hash index over names_: each slot holds the upper half of the
  // name's hash and its index in names_ plus one; 0 is a free slot.
  std::vector<std::uint64_t> slots_;
};

// Writes the thanks section, reading the credited names from creditFile;
// the spinner goes on from where the walk left it.
// Requires: creditFile open for reading at its start, listing open.
void WriteAcknowledgements(TextReader& creditFile, TextWriter& listing,
                           const ListingJob& job, UploaderTable& table,
                           ProgressDisplay& display);
