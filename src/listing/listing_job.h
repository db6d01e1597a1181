// One listing to write, as a FILE= line of the configuration asks for it.
#pragma once

#include <bit>

#include "support/bounded_text.h"

// What a job writes: a listing for the board's callers, or one of the
// board's web site's files.
enum class ListingFormat {
  kListing,  // CP437 text with CR LF line ends
  kHtml,     // "/HTML": the listing as a web page
  kJson,     // "/JSON": the night's files as data
  kAtom,     // "/ATOM": a feed with one entry per file
  kPacket,   // "/PKT=TAG": an echomail announcement for the echo TAG
};

struct ListingJob {
  Text outputPath;
  bool colour = false;        // "/COLOUR"
  bool acknowledge = false;   // "/ACK"
  bool messageStyle = false;  // "/MESS"
  bool totals = false;        // "/TOTALS": files and bytes per area, in all
  bool listHidden = false;    // "/ALL": the areas that HIDE= hides, too
  Text headerPath;            // "/HEAD=PATH"; empty without one
  Text footerPath;            // "/FOOT=PATH"; empty without one
  Text echoTag;               // "/PKT=TAG"; the path names a folder then
  Text feedEntries;           // "/ENTRIES=N"; empty without one
  Text feedNights;            // "/NIGHTS=N"; likewise
  Text areaPatterns;          // "/AREAS=PATTERNS"; empty: every area
  Text mostFiles;             // "/MAX=N", files per area; empty: no cap
  // Each format word sets its bit; a job with more than one is refused.
  unsigned formats = 0;       // bits (1 << ListingFormat)
};

// The one format a job asks for; kListing without a format word. A job
// that asks for two is refused before anything of it is written.
inline ListingFormat FormatOf(const ListingJob& job) {
  return job.formats == 0
             ? ListingFormat::kListing
             : static_cast<ListingFormat>(std::countr_zero(job.formats));
}

inline bool AsksFor(const ListingJob& job, ListingFormat format) {
  return (job.formats & (1u << static_cast<int>(format))) != 0;
}

enum class ListingStyle { kPlain, kMessage, kColour };

// Colour wins over everything; message style needs /MESS without /COLOUR.
inline ListingStyle StyleOf(const ListingJob& job) {
  if (job.colour) return ListingStyle::kColour;
  if (job.messageStyle) return ListingStyle::kMessage;
  return ListingStyle::kPlain;
}
