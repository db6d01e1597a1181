#include "listing/listing_body.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "listing/area_header.h"
#include "listing/board_codes.h"
#include "listing/size_abbreviation.h"
#include "listing/upload_list_layout.h"
#include "support/text_helpers.h"

namespace {

// The columns of upload_list_layout.h, by the names the decoding uses.
constexpr std::size_t kFileNameColumn = kFileNameColumns.column,
                      kFileNameWidth = kFileNameColumns.width;
constexpr std::size_t kSizeColumn = kSizeColumns.column,
                      kSizeWidth = kSizeColumns.width;
constexpr std::size_t kDescriptionColumn = kDescriptionColumns.column,
                      kDescriptionWidth = kDescriptionColumns.width;
constexpr std::size_t kUploaderColumn = kUploaderColumns.column,
                      kUploaderWidth = kUploaderColumns.width;
constexpr std::size_t kMoreDescriptionColumn = kMoreDescriptionColumns.column,
                      kMoreDescriptionWidth = kMoreDescriptionColumns.width;

// Line 1's columns that the entry reads, all of 1-80.
constexpr std::size_t kLine1Width = kDescriptionColumns.last();

// One entry as decoded from its lines 1 and 2: this runs once per file of
// lists that hold a million, so the fields are views, cut to their widths,
// into the reader's buffer, or into line 1's columns copied once, in one
// fixed move, where the read of line 2 could move them. Every view points
// into memory followed by at least kViewSlack readable bytes, so that the
// file line takes each field in one fixed move too.
struct FileEntry {
  std::array<char, kLine1Width + kViewSlack> line1Copy{};
  std::string_view fileName;         // at most 12 characters
  std::int32_t bytes = 0;            // the size field's number
  SizeColumnText sizeText;
  std::string_view description;      // line 1's part, trimmed, at most 40
  std::string_view moreDescription;  // line 2's part, at most 20
  std::string_view uploader;         // at most 23
  std::string_view line1;            // its first 80 columns
};
// The two parts joined by a blank keep at most 60 characters.
constexpr std::size_t kJoinedDescriptionWidth = 60;
// The longest file line, in colour style, fits one line of text, so the
// 255-character cut never touches a file line.
constexpr std::size_t kLongestFileLine =
    4 + 12 + 5 + 4 + 5 + kJoinedDescriptionWidth;
static_assert(kLongestFileLine <= Text::Capacity());

// The fixed moves of the fields: each at least its field's width, and no
// more than the slack that follows every view.
constexpr std::size_t kFileNameMove = 16, kDescriptionMove = 48,
                      kMoreDescriptionMove = 32, kUploaderMove = 32;
static_assert(kFileNameMove >= kFileNameWidth &&
              kDescriptionMove >= kDescriptionWidth &&
              kMoreDescriptionMove >= kMoreDescriptionWidth &&
              kUploaderMove >= kUploaderWidth);
// A field's view points at its column even when its line ends before it,
// so that it is found without a test; its fixed move then still stays in
// the slack after the line (or after the copy of line 1's 80 columns).
constexpr std::size_t kLastFieldStart =
    std::max({kFileNameColumn, kSizeColumn, kDescriptionColumn,
              kDateColumns.column, kUploaderColumn, kMoreDescriptionColumn}) -
    1;
static_assert(kLastFieldStart + std::max({kFileNameMove, kDescriptionMove,
                                          kMoreDescriptionMove,
                                          kUploaderMove}) <=
                  kViewSlack &&
              kLine1Width <= kViewSlack);
// A file line's room in the listing's buffer, the last move's overrun
// included.
constexpr std::size_t kFileLineRoom = kLongestFileLine + kMoreDescriptionMove;
static_assert(kFileLineRoom + 2 <= kWriterSlack &&
              kUploaderMove + 2 <= kWriterSlack);

// The part of text from 1-based column start on, at most count characters;
// unlike Part, an empty part still points at its column (see
// kLastFieldStart), so that a fixed move from it reads the slack and never
// a null pointer.
std::string_view Columns(std::string_view text, std::size_t start,
                         std::size_t count) {
  const std::size_t from = start - 1;
  const std::size_t rest = text.size() > from ? text.size() - from : 0;
  return {text.data() + from, rest < count ? rest : count};
}

// The first count characters of text (all of a shorter one), without
// substr's range check.
std::string_view Prefix(std::string_view text, std::size_t count) {
  return {text.data(), text.size() < count ? text.size() : count};
}

// Everything one walk shares between its steps.
struct Walk {
  ListingFiles files;
  const ListingJob& job;
  BoundedText<23> sysopSlot;  // the operator as the upload list writes him
  ProgressDisplay& display;
  const JobSelection& selection;
  // The most files listed of an area; past them a file is only counted.
  std::uint64_t mostPerArea = 0;
  // The current line of the upload list: a view good until the next read.
  std::string_view line = {};
  bool atStart = true;        // until the first entry has been read
  bool areaHidden = false;    // the area being read is left out
  AreaTotals area = {};       // of the area being read
  WalkResult result = {};
  const WalkObserver* observer = nullptr;
  WalkMode mode = {};
  std::string joined = {};  // a sink's description, reused
  // With a filter, the area's header waits for the area's first file.
  Text pendingName = {};
  Text pendingHeader = {};
  bool headerPending = false;
};

// Reads a line and tells the observer, if any, what it was taken for; a
// read at the end, which gives an empty line, is no line.
[[gnu::always_inline]] inline std::string_view ReadObserved(Walk& walk,
                                                         WalkLine role) {
  TextReader& list = walk.files.uploadList;
  if (!walk.observer) return list.ReadLineView();
  std::size_t before = list.LinesRead();
  std::string_view line = list.ReadLineView();
  if (list.LinesRead() != before) (*walk.observer)(role, line);
  return line;
}

[[gnu::always_inline]] inline void ReadLine(Walk& walk, WalkLine role) {
  walk.line = ReadObserved(walk, role);
}
bool AtEnd(Walk& walk) { return walk.files.uploadList.AtEnd(); }

// The area header between its two empty lines.
void WriteHeaderLines(Walk& walk, const Text& areaName,
                      const Text& colourHeader) {
  TextWriter& listing = walk.files.listing;
  listing.EndLine();
  if (walk.mode.places) {
    walk.mode.places->AreaLine(listing.BytesGiven(), areaName.View());
  }
  if (walk.job.colour) {
    listing.Write("           ");  // 11 blanks, then 76 centred columns
    listing.WriteLine(Centre(colourHeader, 76));
  } else {
    listing.WriteLine(Centre(PlainAreaHeader(areaName), 80));
  }
  listing.EndLine();
}

// The header lines of a part that begins inside the area, as the
// listing's lines.
std::string ContinuedHeaderLines(const Walk& walk, const Text& areaName) {
  std::string lines = "\r\n";
  if (walk.job.colour) {
    Text name(areaName);
    name.Append(" (continued)");
    lines += "           ";
    lines += Centre(ColourAreaHeader(name), 76).View();
  } else {
    lines += Centre(ContinuedAreaHeader(areaName), 80).View();
    // The centring's blanks on the right would carry it past column 79.
    while (lines.ends_with(' ')) lines.pop_back();
  }
  return lines + "\r\n\r\n";
}

void BeginArea(Walk& walk, const Text& areaName, const Text& colourHeader) {
  if (walk.mode.sink) {
    walk.mode.sink->Area(areaName);
    return;
  }
  if (walk.mode.marks) {
    walk.mode.marks->AreaBegins(walk.files.listing.BytesGiven(),
                                ContinuedHeaderLines(walk, areaName));
  }
  WriteHeaderLines(walk, areaName, colourHeader);
}

// Reads the heading of the area whose block starts at the current line,
// writes its header unless the area is hidden, and returns its colour
// header (the console shows the name from it). The end tests stand where
// they do so that a list that stops early writes just the headers it has
// completed.
Text WriteAreaHeader(Walk& walk) {
  if (walk.atStart) {
    while (walk.line != kSeparatorLine) {  // the preamble
      ReadLine(walk, WalkLine::kPreamble);
      if (AtEnd(walk)) return Text();
    }
    if (AtEnd(walk)) return Text();
  }
  ReadLine(walk, WalkLine::kAreaName);
  Text areaName = Trim(walk.line);
  if (AtEnd(walk)) return Text();

  walk.areaHidden = !walk.selection.ListsArea(areaName);
  Text colourHeader = ColourAreaHeader(areaName);
  if (!walk.areaHidden) {
    if (walk.mode.filter) {
      walk.pendingName = areaName;
      walk.pendingHeader = colourHeader;
      walk.headerPending = true;
    } else {
      BeginArea(walk, areaName, colourHeader);
    }
  }
  for (int i = 0; i < kAreaHeadingSkippedLines; ++i) {
    ReadLine(walk, WalkLine::kAreaHeading);
  }
  return colourHeader;
}

// Decodes the entry whose line 1 is the current line, reading its line 2.
void DecodeFileEntry(Walk& walk, FileEntry& entry) {
  // Line 1's view stays good while line 2 is read from the same buffer;
  // only a line 2 that runs past it (or one that an observer sees) needs
  // line 1's columns copied first. Read where they lie, the fields also
  // never wait for a copy's fresh stores.
  std::string_view line1(walk.line.data(),
                         std::min(walk.line.size(), kLine1Width));
  std::string_view line2;
  if (walk.observer || !walk.files.uploadList.TryReadLineInBuffer(line2)) {
    std::memcpy(entry.line1Copy.data(), walk.line.data(), kLine1Width);
    line1 = {entry.line1Copy.data(), line1.size()};
    line2 = ReadObserved(walk, WalkLine::kEntryLine2);
  }
  entry.fileName = Columns(line1, kFileNameColumn, kFileNameWidth);
  entry.bytes = ReadSizeField(Columns(line1, kSizeColumn, kSizeWidth));
  entry.sizeText = SizeColumn(entry.bytes);
  entry.description =
      TrimmedView(Columns(line1, kDescriptionColumn, kDescriptionWidth));
  entry.line1 = line1;  // for the date, which only a sink takes
  entry.uploader = Columns(line2, kUploaderColumn, kUploaderWidth);
  entry.moreDescription =
      Columns(line2, kMoreDescriptionColumn, kMoreDescriptionWidth);
}

// Pieces put one after another into the listing's own buffer.
struct LineBuilder {
  char* at;
  void Put(std::string_view literal) {
    std::memcpy(at, literal.data(), literal.size());
    at += literal.size();
  }
  // A field of at most kMove characters, in one move of kMove bytes.
  template <std::size_t kMove>
  void PutField(std::string_view field) {
    std::memcpy(at, field.data(), kMove);
    at += field.size();
  }
};

// Writes the entry's file line straight into the listing's buffer.
void WriteFileLine(Walk& walk, const FileEntry& entry) {
  char* start = walk.files.listing.LineRoom(kFileLineRoom);
  LineBuilder line{start};
  if (walk.job.colour) {
    line.Put(board_code::kLightCyan);
    line.PutField<kFileNameMove>(entry.fileName);
    line.Put(" ");
    line.Put(board_code::kWhite);
    line.Put(entry.sizeText.View());
    line.Put(" ");
    line.Put(board_code::kYellow);
  } else {
    line.PutField<kFileNameMove>(entry.fileName);
    line.Put(" ");
    line.Put(entry.sizeText.View());
    line.Put(" ");
  }
  line.PutField<kDescriptionMove>(entry.description);
  line.Put(" ");
  std::size_t room = kJoinedDescriptionWidth - entry.description.size() - 1;
  line.PutField<kMoreDescriptionMove>(Prefix(entry.moreDescription, room));
  walk.files.listing.CommitLine(static_cast<std::size_t>(line.at - start));
}

// True for an upload by the operator himself: his name as the list writes
// it, all 23 columns, compared in a fixed size as this runs once per file.
bool IsOperator(const Walk& walk, std::string_view uploader) {
  std::string_view slot = walk.sysopSlot.View();
  if (uploader.size() != slot.size()) return false;
  if (slot.size() == kUploaderWidth) {
    return std::memcmp(uploader.data(), slot.data(), kUploaderWidth) == 0;
  }
  return uploader == slot;
}

// Hands the entry to the walk's sink, its description joined as
// WriteFileLine joins it.
void HandFileToSink(Walk& walk, const FileEntry& entry) {
  std::size_t room = kJoinedDescriptionWidth - entry.description.size() - 1;
  walk.joined.assign(entry.description);
  walk.joined += ' ';
  walk.joined.append(Prefix(entry.moreDescription, room));
  walk.mode.sink->File({entry.fileName, entry.sizeText.View(), walk.joined,
                        entry.uploader,
                        Columns(entry.line1, kDateColumns.column,
                                kDateColumns.width),
                        entry.bytes,
                        !IsOperator(walk, entry.uploader)});
}

// Lists the entry: its file line, its share of the area's totals, and its
// uploader's credit-file line unless he is the operator.
void ListFile(Walk& walk, const FileEntry& entry) {
  walk.result.anyFileListed = true;
  CountFile(walk.area, entry.bytes);
  if (walk.mode.sink) {
    HandFileToSink(walk, entry);
    return;
  }
  if (walk.mode.places) [[unlikely]] {
    walk.mode.places->FileLine(walk.files.listing.BytesGiven(),
                               entry.fileName);
  }
  if (walk.mode.marks) [[unlikely]] {
    walk.mode.marks->EntryBegins(walk.files.listing.BytesGiven());
  }
  WriteFileLine(walk, entry);
  if (!IsOperator(walk, entry.uploader)) {
    // Only a thanks section reads the names back; without "/ACK" the
    // credit file is still made and removed, but nothing is written to it.
    if (walk.job.acknowledge) {
      TextWriter& credits = walk.files.creditFile.writer();
      std::memcpy(credits.LineRoom(kUploaderMove), entry.uploader.data(),
                  kUploaderMove);
      credits.CommitLine(entry.uploader.size());
    }
    walk.result.someoneCredited = true;
  }
}

// Whether the filter lets the entry be listed; its area begins with the
// first that it does. Kept out of line: the walk without a filter never
// comes here.
[[gnu::noinline]] bool FilterLists(Walk& walk, const FileEntry& entry) {
  const UploadMark mark{
      walk.pendingName.View(), entry.fileName,
      Columns(entry.line1, kDateColumns.column, kDateColumns.width),
      Columns(entry.line1, kSizeColumn, kSizeWidth)};
  if (!walk.mode.filter->Lists(mark)) return false;
  if (walk.headerPending) {
    walk.headerPending = false;
    BeginArea(walk, walk.pendingName, walk.pendingHeader);
  }
  return true;
}

// A file past the job's cap: its area's totals and "more" line count it,
// but it has no line, no sink entry and no credit. Out of line: a walk
// without "/MAX=" never comes here.
[[gnu::noinline]] void PassFileOver(Walk& walk, const FileEntry& entry) {
  CountFile(walk.area, entry.bytes);
  if (walk.mode.filter) walk.mode.filter->PassedOver();
}

// Ends the area being read: one that listed a file counts, and has the
// count of the files past the cap and, with "/TOTALS", its totals line.
void CloseArea(Walk& walk) {
  if (walk.area.files == 0) return;
  AddArea(walk.result.totals, walk.area);
  if (!walk.mode.sink) {
    if (walk.area.files > walk.mostPerArea) {
      WriteMoreFiles(walk.files.listing, walk.job,
                     walk.area.files - walk.mostPerArea);
    }
    if (walk.job.totals) {
      WriteAreaTotals(walk.files.listing, walk.job, walk.area);
    }
  }
  if (walk.mode.marks && !walk.mode.sink) {
    walk.mode.marks->AreaEnds(walk.files.listing.BytesGiven());
  }
  walk.area = {};
}

void WalkUploadList(Walk& walk) {
  FileEntry entry;
  for (;;) {
    if (AtEnd(walk)) return;
    Text colourHeader = WriteAreaHeader(walk);
    if (AtEnd(walk)) return;
    if (!walk.mode.quiet) ShowArea(walk.display, StripAreaFrame(colourHeader));
    ReadLine(walk, WalkLine::kEntryStart);
    // Entries come strictly three lines at a time: a separator closes the
    // area only where an entry's first line is due.
    while (walk.line != kSeparatorLine) {
      // A hidden area's entries are read all the same, so that every job
      // reads the list line for line alike, but not decoded.
      if (walk.areaHidden) {
        ReadObserved(walk, WalkLine::kEntryLine2);
      } else {
        DecodeFileEntry(walk, entry);
        if (!walk.mode.filter || FilterLists(walk, entry)) {
          // The area's count so far is its files let through before this.
          if (walk.area.files < walk.mostPerArea) {
            ListFile(walk, entry);
          } else {
            PassFileOver(walk, entry);
          }
        }
      }
      if (!walk.mode.quiet) StepSpinner(walk.display, SpinnerTurn::kForward);
      walk.atStart = false;
      ReadLine(walk, WalkLine::kEntryLine3);  // unused
      ReadLine(walk, WalkLine::kEntryStart);  // the next line 1, or a separator
      if (AtEnd(walk)) {
        CloseArea(walk);
        return;
      }
    }
    CloseArea(walk);
  }
}

}  // namespace

WalkResult ProcessUploadList(ListingFiles files, const ListingJob& job,
                             const BoardRules& rules, ProgressDisplay& display,
                             const WalkObserver* observer, WalkMode mode) {
  if (!mode.quiet) ShowJob(display, job.outputPath);
  const JobSelection everyFile(job.listHidden ? std::span<const Text>()
                                              : rules.hiddenAreas);
  const JobSelection& selection = mode.selection ? *mode.selection : everyFile;
  Walk walk{files, job, PadRight(UpperCase(rules.sysopName), kUploaderWidth),
            display, selection,
            selection.mostPerArea() == 0 ? UINT64_MAX
                                         : selection.mostPerArea()};
  walk.observer = observer;
  walk.mode = mode;
  WalkUploadList(walk);
  if (!mode.quiet) FlushProgress(display);
  return walk.result;
}
