// The body of a listing: the walk through the board's upload list, with one
// centred header per file area and one line per file, crediting uploaders
// for the thanks section on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "listing/credit_file.h"
#include "listing/job_selection.h"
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

// A listed file as the walk decoded it, for a format other than the
// listing's own lines. The views are good until the next entry.
struct ListedFile {
  std::string_view fileName;     // as the file line has it, at most 12
  std::string_view sizeText;     // the size column, 4 characters
  std::string_view description;  // both parts joined as the file line joins them
  std::string_view uploader;     // the list's 23 columns, untrimmed
  std::string_view dateColumns;  // the list's date columns, untrimmed
  std::int32_t bytes = 0;        // the size field's number
  bool credited = false;         // a thanks section would name the uploader
};

// Takes the walk's areas and files in place of the listing's lines; the
// CP437 listing has none.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // An area that is listed begins; the one before it, if any, has ended.
  virtual void Area(std::string_view name) = 0;
  virtual void File(const ListedFile& file) = 0;
};

// What tells one upload from another in the list: its area and its
// columns as they stand. The views are good until the next entry.
struct UploadMark {
  std::string_view area;         // the area's name, trimmed
  std::string_view fileName;     // the file name's columns, untrimmed
  std::string_view dateColumns;  // likewise
  std::string_view sizeColumns;  // the size field's columns, likewise
};

// Chooses which files of the areas shown a walk lists. An area is listed
// only once a file of it is: an area whose every file is left out has no
// header, no totals and no credits.
class FileFilter {
 public:
  virtual ~FileFilter() = default;
  // True when the walk lists this file; asked once per file, in order.
  virtual bool Lists(const UploadMark& file) = 0;
  // The file last let through is not listed after all: it is past the
  // job's "/MAX=" for its area.
  virtual void PassedOver() {}
};

// Told where the listing's own lines of its parts begin, each as the
// listing's size when the line was started (TextWriter::BytesGiven): for a
// format made from the listing's bytes that points into them, the web
// page's anchors. A line is told of before its bytes are written.
class ListingPlaces {
 public:
  virtual ~ListingPlaces() = default;
  // The banner is written; what follows is the board's and the walk's.
  virtual void BannerEnds(std::uint64_t offset) = 0;
  // The line of an area header that holds its name.
  virtual void AreaLine(std::uint64_t offset, std::string_view area) = 0;
  // A file's line, in the area told of last.
  virtual void FileLine(std::uint64_t offset, std::string_view fileName) = 0;
};

// Told where the listing's areas and entries stand, for a format that cuts
// the listing into parts: each place is the listing writer's BytesGiven(),
// the offset of the next byte its filter will see. Everything outside an
// area (banner, header file, grand total, thanks section, footer) belongs
// to none.
class ListingMarks {
 public:
  virtual ~ListingMarks() = default;
  // An area's header lines begin at; continuedHeader is what a part that
  // begins inside the area repeats: the listing's lines (CR LF) of its
  // header, marked as continued.
  virtual void AreaBegins(std::uint64_t at, std::string_view continuedHeader) = 0;
  // A file's lines begin at; the area's "more" and totals lines, if any,
  // go with its last file.
  virtual void EntryBegins(std::uint64_t at) = 0;
  // The area, its "more" and totals lines included, ended just before at.
  virtual void AreaEnds(std::uint64_t at) = 0;
};

// How a walk goes about its work.
struct WalkMode {
  EntrySink* sink = nullptr;  // null: the listing's own lines
  bool quiet = false;         // nothing shown: a walk before the real one
  FileFilter* filter = nullptr;  // null: every file of the areas shown
  // The areas and the files per area the job lists, in place of rules'
  // hidden areas; null: the areas HIDE= leaves (all with "/ALL"), every
  // file of them.
  const JobSelection* selection = nullptr;
  ListingPlaces* places = nullptr;  // told of the lines, when not null
  ListingMarks* marks = nullptr;  // for the listing's lines, not a sink's
};

// Writes every area header and file line of the upload list into the
// listing (with "/TOTALS", a totals line under each area's last file
// line), and, with "/ACK", one credit-file line per credited upload,
// showing its progress on display. An area that a pattern of rules hides adds nothing
// to the listing, its totals or the credit file, unless the job has
// "/ALL"; it is read all the same, and shown on display. With a
// selection, only its areas are listed, and of each area's files only its
// first "/MAX=" many, then a line that says how many more it has; the
// totals count them all, the credit file only those listed.
// Requires: uploadList open at its start, listing open after the banner,
// creditFile open for writing.
WalkResult ProcessUploadList(ListingFiles files, const ListingJob& job,
                             const BoardRules& rules, ProgressDisplay& display,
                             const WalkObserver* observer = nullptr,
                             WalkMode mode = {});
