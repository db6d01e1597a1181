#include "listing/listing_body.h"

#include <string>

#include "listing/area_header.h"
#include "listing/area_pattern.h"
#include "listing/size_abbreviation.h"
#include "support/text_helpers.h"

namespace {

// The upload list as the board writes it. An area block is a separator
// line, the area name line, four lines nobody reads, then entries of three
// lines each. Columns are 1-based.
constexpr std::string_view kSeparatorLine =
    "-------------------------------------------------------------------------"
    "------";                                 // exactly 79 hyphens
constexpr int kAreaHeadingSkippedLines = 4;
constexpr int kFileNameColumn = 1, kFileNameWidth = 12;          // line 1
constexpr int kSizeColumn = 14, kSizeWidth = 12;                 // line 1
constexpr int kDescriptionColumn = 41, kDescriptionWidth = 40;   // line 1
constexpr int kUploaderColumn = 17, kUploaderWidth = 23;         // line 2
constexpr int kMoreDescriptionColumn = 41, kMoreDescriptionWidth = 20;  // 2
static_assert(kSeparatorLine.size() == 79);

// One entry as decoded from its lines 1 and 2. The fields are views into
// those lines, cut to their widths, so that nothing is copied before the
// file line is built: this runs once per file of lists that hold a
// million. The views into line 1 end when line 3 is read.
struct FileEntry {
  std::string_view fileName;         // at most 12 characters
  std::string_view sizeField;        // at most 12
  std::int32_t bytes = 0;            // the size field's number
  BoundedText<4> sizeText;
  std::string_view description;      // line 1's part, trimmed, at most 40
  std::string_view moreDescription;  // line 2's part, at most 20
  std::string_view uploader;         // at most 23
};
// The two parts joined by a blank keep at most 60 characters.
constexpr std::size_t kJoinedDescriptionWidth = 60;
// The longest file line, in colour style, fits one line of text, so the
// 255-character cut never touches a file line.
constexpr std::size_t kLongestFileLine =
    4 + 12 + 5 + 4 + 5 + kJoinedDescriptionWidth;
static_assert(kLongestFileLine <= Text::Capacity());

// Everything one walk shares between its steps.
struct Walk {
  ListingFiles files;
  const ListingJob& job;
  BoundedText<23> sysopSlot;  // the operator as the upload list writes him
  ProgressDisplay& display;
  std::span<const Text> hiddenAreas;  // none with "/ALL"
  Text line = {};             // the current line of the upload list
  Text entryLine2 = {};       // an entry's line 2, beside its line 1
  bool atStart = true;        // until the first entry has been read
  bool areaHidden = false;    // the area being read is left out
  AreaTotals area = {};       // of the area being read
  WalkResult result = {};
  const WalkObserver* observer = nullptr;
};

// Reads a line into line and tells the observer, if any, what it was
// taken for; a read at the end, which gives an empty line, is no line.
void ReadObserved(Walk& walk, WalkLine role, Text& line) {
  TextReader& list = walk.files.uploadList;
  if (!walk.observer) {
    list.ReadLine(line);
    return;
  }
  std::size_t before = list.LinesRead();
  list.ReadLine(line);
  if (list.LinesRead() != before) (*walk.observer)(role, line);
}

void ReadLine(Walk& walk, WalkLine role) {
  ReadObserved(walk, role, walk.line);
}
bool AtEnd(Walk& walk) { return walk.files.uploadList.AtEnd(); }

// The area header between its two empty lines.
void WriteHeaderLines(Walk& walk, const Text& areaName,
                      const Text& colourHeader) {
  TextWriter& listing = walk.files.listing;
  listing.EndLine();
  if (walk.job.colour) {
    listing.Write("           ");  // 11 blanks, then 76 centred columns
    listing.WriteLine(Centre(colourHeader, 76));
  } else {
    listing.WriteLine(Centre(PlainAreaHeader(areaName), 80));
  }
  listing.EndLine();
}

// Reads the heading of the area whose block starts at the current line,
// writes its header unless the area is hidden, and returns its colour
// header (the console shows the name from it). The end tests stand where
// they do so that a list that stops early writes just the headers it has
// completed.
Text WriteAreaHeader(Walk& walk) {
  if (walk.atStart) {
    while (walk.line.View() != kSeparatorLine) {  // the preamble
      ReadLine(walk, WalkLine::kPreamble);
      if (AtEnd(walk)) return Text();
    }
    if (AtEnd(walk)) return Text();
  }
  ReadLine(walk, WalkLine::kAreaName);
  Text areaName = Trim(walk.line);
  if (AtEnd(walk)) return Text();

  walk.areaHidden = MatchesAnyAreaPattern(walk.hiddenAreas, areaName);
  Text colourHeader = ColourAreaHeader(areaName);
  if (!walk.areaHidden) WriteHeaderLines(walk, areaName, colourHeader);
  for (int i = 0; i < kAreaHeadingSkippedLines; ++i) {
    ReadLine(walk, WalkLine::kAreaHeading);
  }
  return colourHeader;
}

// Decodes the entry whose line 1 is the current line, reading its line 2
// into a line of its own.
void DecodeFileEntry(Walk& walk, FileEntry& entry) {
  const Text& line1 = walk.line;
  entry.fileName = Part(line1, kFileNameColumn, kFileNameWidth);
  entry.sizeField = Part(line1, kSizeColumn, kSizeWidth);
  entry.bytes = ReadSizeField(entry.sizeField);
  entry.sizeText = SizeColumn(entry.bytes);
  entry.description =
      TrimmedView(Part(line1, kDescriptionColumn, kDescriptionWidth));
  Text& line2 = walk.entryLine2;
  ReadObserved(walk, WalkLine::kEntryLine2, line2);
  entry.uploader = Part(line2, kUploaderColumn, kUploaderWidth);
  entry.moreDescription =
      Part(line2, kMoreDescriptionColumn, kMoreDescriptionWidth);
}

// Pieces put one after another into the listing's own buffer.
struct LineBuilder {
  char* at;
  void Put(std::string_view piece) {
    CopyTextBytes(at, piece.data(), piece.size());
    at += piece.size();
  }
};

// Writes the entry's file line straight into the listing's buffer: this
// runs once per file of lists that hold a million.
void WriteFileLine(Walk& walk, const FileEntry& entry) {
  char* start = walk.files.listing.LineRoom(kLongestFileLine);
  LineBuilder line{start};
  if (walk.job.colour) {
    line.Put("@0B@");
    line.Put(entry.fileName);
    line.Put(" @0F@");
    line.Put(entry.sizeText);
    line.Put(" @0E@");
  } else {
    line.Put(entry.fileName);
    line.Put(" ");
    line.Put(entry.sizeText);
    line.Put(" ");
  }
  line.Put(entry.description);
  line.Put(" ");
  std::size_t room = kJoinedDescriptionWidth - entry.description.size() - 1;
  line.Put(entry.moreDescription.substr(0, room));
  walk.files.listing.CommitLine(static_cast<std::size_t>(line.at - start));
}

// Lists the entry: its file line, its share of the area's totals, and its
// uploader's credit-file line unless he is the operator.
void ListFile(Walk& walk, const FileEntry& entry) {
  WriteFileLine(walk, entry);
  walk.result.anyFileListed = true;
  CountFile(walk.area, entry.bytes);
  if (entry.uploader != walk.sysopSlot.View()) {
    // Only a thanks section reads the names back; without "/ACK" the
    // credit file is still made and removed, but nothing is written to it.
    if (walk.job.acknowledge) walk.files.creditFile.WriteLine(entry.uploader);
    walk.result.someoneCredited = true;
  }
}

// Ends the area being read: one that listed a file counts, and has its
// totals line with "/TOTALS".
void CloseArea(Walk& walk) {
  if (walk.area.files == 0) return;
  AddArea(walk.result.totals, walk.area);
  if (walk.job.totals) WriteAreaTotals(walk.files.listing, walk.job, walk.area);
  walk.area = {};
}

void WalkUploadList(Walk& walk) {
  FileEntry entry;
  for (;;) {
    if (AtEnd(walk)) return;
    Text colourHeader = WriteAreaHeader(walk);
    if (AtEnd(walk)) return;
    ShowArea(walk.display, StripAreaFrame(colourHeader));
    ReadLine(walk, WalkLine::kEntryStart);
    // Entries come strictly three lines at a time: a separator closes the
    // area only where an entry's first line is due.
    while (walk.line.View() != kSeparatorLine) {
      // A hidden area's entries are read all the same, so that every job
      // reads the list line for line alike.
      DecodeFileEntry(walk, entry);
      if (!walk.areaHidden) ListFile(walk, entry);
      StepSpinner(walk.display, SpinnerTurn::kForward);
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
                             const WalkObserver* observer) {
  ShowJob(display, job.outputPath);
  Walk walk{files, job, PadRight(UpperCase(rules.sysopName), 23), display,
            job.listHidden ? std::span<const Text>() : rules.hiddenAreas};
  walk.observer = observer;
  WalkUploadList(walk);
  FlushProgress(display);
  return walk.result;
}
