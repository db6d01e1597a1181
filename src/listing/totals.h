// The "/TOTALS" lines of a listing: the files and bytes of each area under
// its last file line, and the whole listing's after the body.
#pragma once

#include <cstdint>
#include <string>

#include "listing/listing_job.h"
#include "support/text_file.h"

// What the file lines of one area add up to. A file's bytes are its size
// field's number, 0 when negative.
struct AreaTotals {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

struct ListingTotals {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t areas = 0;  // the areas that wrote at least one file line
};

// Counts one file line of size bytes.
void CountFile(AreaTotals& area, std::int32_t bytes);
// Adds an area that wrote at least one file line.
void AddArea(ListingTotals& totals, const AreaTotals& area);

// Decimal digits with "," between groups of three: "1,234,567".
std::string GroupedDecimal(std::uint64_t n);

// "N files, B bytes" after 18 blanks (light green before it in colour style).
void WriteAreaTotals(TextWriter& listing, const ListingJob& job,
                     const AreaTotals& area);
// "... and N more files" ("1 more file") after 18 blanks (yellow before it
// in colour style): the files of an area past the job's "/MAX=".
void WriteMoreFiles(TextWriter& listing, const ListingJob& job,
                    std::uint64_t more);
// An empty line, then "Total: N files in A areas, B bytes" after 18 blanks
// (white before it in colour style).
void WriteGrandTotal(TextWriter& listing, const ListingJob& job,
                     const ListingTotals& totals);
