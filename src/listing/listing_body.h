// The body of a listing: the walk through the board's upload list, with one
// centred header per file area and one line per file, crediting uploaders
// for the thanks section on the way.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "listing/credit_file.h"
#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "listing/totals.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// What one walk found.
struct WalkResult {
  bool anyFileListed = false;    // at least one file line written
  // at least one upload credited; with "/ACK" each is a credit-file line
  bool someoneCredited = false;
  ListingTotals totals;          // of the file lines written
};

// The open files the walk works on.
struct ListingFiles {
  TextReader& uploadList;
  TextWriter& listing;
  CreditFile& creditFile;
};

// What the configuration's header tells every walk.
struct BoardRules {
  std::string_view sysopName;         // his own uploads are not credited
  std::span<const Text> hiddenAreas;  // HIDE= patterns (area_pattern.h)
};

// What the walk took a line of the upload list for, as it read it.
enum class WalkLine {
  kPreamble,     // before the first separator line, or that line itself
  kAreaName,     // the line after a separator line
  kAreaHeading,  // one of the four lines after the name, never looked at
  kEntryStart,   // where an entry's line 1 is due: that, or a separator
  kEntryLine2,
  kEntryLine3,   // read and never looked at
};

// Sees every line the walk reads, right after it is read, with its role:
// for a check that reads the list exactly as a listing job does.
using WalkObserver = std::function<void(WalkLine role, std::string_view line)>;

// Writes every area header and file line of the upload list into the
// listing (with "/TOTALS", a totals line under each area's last file
// line), and, with "/ACK", one credit-file line per credited upload,
// showing its progress on display. An area that a pattern of rules hides adds nothing
// to the listing, its totals or the credit file, unless the job has
// "/ALL"; it is read all the same, and shown on display.
// Requires: uploadList open at its start, listing open after the banner,
// creditFile open for writing.
WalkResult ProcessUploadList(ListingFiles files, const ListingJob& job,
                             const BoardRules& rules, ProgressDisplay& display,
                             const WalkObserver* observer = nullptr);
