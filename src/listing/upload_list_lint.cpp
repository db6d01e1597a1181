#include "listing/upload_list_lint.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "listing/listing_body.h"
#include "listing/size_abbreviation.h"
#include "listing/upload_list_layout.h"
#include "support/byte_mask.h"
#include "support/cp437.h"
#include "support/display_text.h"
#include "support/text_helpers.h"

namespace {

std::string Shown(std::string_view text) {
  std::string out = "\"";
  AppendDisplayText(out, text);
  return out + "\"";
}

// "more than 255 characters": what a line keeps.
std::string TooLong() {
  return "more than " + std::to_string(Text::Capacity()) + " characters";
}

// "79 hyphens"
std::string SeparatorText() {
  return std::to_string(kSeparatorLine.size()) + " hyphens";
}

// "columns 17-39"
std::string ColumnsText(ListColumns columns) {
  return "columns " + std::to_string(columns.column) + "-" +
         std::to_string(columns.last());
}

// A file name field in upper case and padded with blanks, in a fixed
// size: names in another case are one file on the board's disk.
using FileNameKey = std::array<char, 16>;
static_assert(kFileNameColumns.width <= std::tuple_size_v<FileNameKey>);

// ASCII letters in upper case, eight at a time: a byte's high bit marks
// it at least "a" and not above "z", and "a" - "A" is 0x80 >> 2.
std::uint64_t UpperCaseWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const std::uint64_t heptets = w & (kOnes * 0x7F);
  const std::uint64_t atLeastA = heptets + kOnes * (0x80 - 'a');
  const std::uint64_t aboveZ = heptets + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = atLeastA & ~aboveZ & ~w & (kOnes * 0x80);
  return w ^ (lower >> 2);
}

// Requires: 16 bytes readable from field.data() (a line's view has the
// reader's slack behind it).
FileNameKey KeyOfFileName(std::string_view field) {
  // Sixteen bytes in one move; those past the field's length become
  // blanks: the 16 from 16 - length on keep its first length bytes.
  static constexpr auto kKeep = [] {
    std::array<unsigned char, 32> masks{};
    for (std::size_t i = 0; i < 16; ++i) masks[i] = 0xFF;
    return masks;
  }();
  constexpr std::uint64_t kBlanks = 0x2020202020202020u;
  const std::size_t length = std::min(field.size(), std::size_t{16});
  std::uint64_t words[2], keep[2];
  std::memcpy(words, field.data(), sizeof words);
  std::memcpy(keep, kKeep.data() + 16 - length, sizeof keep);
  for (int i = 0; i < 2; ++i) {
    words[i] = UpperCaseWord((words[i] & keep[i]) | (kBlanks & ~keep[i]));
  }
  FileNameKey key;
  std::memcpy(key.data(), words, sizeof words);
  return key;
}

// The first line of each file name in one area: the names in the order
// met, and an open-addressed table of small slots over them, reused and
// emptied by a new generation, so that a list of a million entries costs
// no allocation and no sort per entry, and the table stays in the cache.
class FirstLines {
 public:
  // Fetches the slot where key's search starts, for a Note soon after.
  void Expect(const FileNameKey& key) const {
    if (!slots_.empty()) {
      __builtin_prefetch(&slots_[HashOf(key) & (slots_.size() - 1)]);
    }
  }
  // The line of the area's earlier entry of this name; 0, after noting
  // this one, for a name not seen before in the area.
  std::size_t Note(const FileNameKey& key, std::size_t line) {
    if ((names_.size() + 1) * 2 > slots_.size()) Grow();
    const std::uint32_t hash = HashOf(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.generation != generation_) {
        slot = {hash, generation_, static_cast<std::uint32_t>(names_.size())};
        names_.push_back({key, line});
        return 0;
      }
      if (slot.hash == hash && names_[slot.index].key == key) {
        return names_[slot.index].line;
      }
    }
  }
  void Clear() {
    ++generation_;
    names_.clear();
  }

 private:
  struct Name {
    FileNameKey key;
    std::size_t line;
  };
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t generation = 0;
    std::uint32_t index = 0;  // into names_
  };

  static std::uint32_t HashOf(const FileNameKey& key) {
    std::uint64_t low, high;
    std::memcpy(&low, key.data(), 8);
    std::memcpy(&high, key.data() + 8, 8);
    std::uint64_t hash = (low ^ (high * 0x9E3779B97F4A7C15u)) *
                         0xBF58476D1CE4E5B9u;
    return static_cast<std::uint32_t>(hash >> 32);
  }
  void Grow() {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t i = 0; i < names_.size(); ++i) {
      const std::uint32_t hash = HashOf(names_[i].key);
      std::size_t at = hash & mask;
      while (slots_[at].generation == generation_) at = (at + 1) & mask;
      slots_[at] = {hash, generation_, i};
    }
  }

  std::vector<Name> names_;
  std::vector<Slot> slots_;
  std::uint32_t generation_ = 1;
};

// The entries whose date columns the web files cannot read, counted over
// the whole list: one finding says it for them all.
struct DateTally {
  std::size_t read = 0;         // read in the list's order
  std::size_t unread = 0;       // read in neither order
  std::size_t otherOnly = 0;    // a short date read only in the other order
  std::size_t shortNeither = 0; // a short date read in neither order
  std::size_t firstUnread = 0, firstOtherOnly = 0;
  std::string firstUnreadText, firstOtherOnlyText;
};

struct ListCheck {
  const ListFindings& report;
  std::string sysopSlot;  // the operator as the upload list writes him
  Text sysopName;
  Text sysopUpper;        // his name trimmed and in upper case
  bool crMode = true;     // lines end in CR (LF) rather than LF alone
  bool separatorSeen = false;
  bool slippedInArea = false;
  std::size_t areaLine = 0;
  std::string areaName = {};
  std::size_t areaFiles = 0;
  bool inArea = false;
  FirstLines areaFileNames = {};  // of the area being read
  ByteSummary lineBytes = {};     // of the line being looked at
  std::vector<std::string> areaNames = {};  // every area met so far
  DateOrder dateOrder = DateOrder::kMonthFirst;
  DatesRead datesRead = DatesRead::kByNoJob;
  DateTally dates = {};
};

void ListWarning(ListCheck& l, std::string_view kind, std::size_t line,
                 std::string text) {
  l.report({kind, line, std::move(text)});
}

// Once per area: the first line where the three-line rhythm slips.
void Slipped(ListCheck& l, std::size_t line, std::string text) {
  if (l.slippedInArea) return;
  l.slippedInArea = true;
  ListWarning(l, "out-of-step", line, std::move(text));
}

void EndArea(ListCheck& l) {
  if (l.inArea && l.areaFiles == 0) {
    ListWarning(l, "empty-area", l.areaLine,
                "area " + Shown(l.areaName) + " has no files");
  }
  l.inArea = false;
  l.areaFileNames.Clear();
}

bool AlmostSeparator(std::string_view line) {
  if (line.empty() || line[0] != kSeparatorLine[0]) return false;  // at once
  std::size_t hyphens = line.find_first_not_of(kSeparatorLine[0]);
  if (hyphens == std::string_view::npos) hyphens = line.size();
  std::string_view rest = line.substr(hyphens);
  bool onlyTrail = rest.find_first_not_of(" \r") == std::string_view::npos;
  const std::size_t length = kSeparatorLine.size();
  if (hyphens == length) return !rest.empty() && onlyTrail;
  return (hyphens == length - 1 || hyphens == length + 1) && onlyTrail;
}

bool Blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The columns of line that exist, as the walk reads them; runs for every
// field of every entry, so without Part's checks of its arguments.
std::string_view Field(std::string_view line, ListColumns columns) {
  const std::size_t from = std::min(columns.column - 1, line.size());
  return {line.data() + from, std::min(columns.width, line.size() - from)};
}

// The listing is CP437: a field written in UTF-8 shows its bytes one by one.
void CheckUtf8(ListCheck& l, std::size_t number, std::string_view what,
               std::string_view field) {
  if (!LooksLikeUtf8(field)) return;
  std::string seen;
  AppendCp437AsUtf8(seen, TrimmedView(field));
  ListWarning(l, "utf8", number,
              std::string(what) + " " + Shown(TrimmedView(field)) +
                  " looks like UTF-8; the listing is CP437: callers will see \"" +
                  seen + "\"");
}

// The columns count a tab as one character, wherever an editor shows it.
void CheckTab(ListCheck& l, std::size_t number, std::string_view line) {
  if (!l.lineBytes.tab) return;
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return;
  ListWarning(l, "tab", number,
              "tab in column " + std::to_string(tab + 1) +
                  "; the upload list's columns count it as one character, so "
                  "the fields after it are read from other columns");
}

DateOrder OtherOrder(DateOrder order) {
  return order == DateOrder::kMonthFirst ? DateOrder::kDayFirst
                                         : DateOrder::kMonthFirst;
}

void TallyDate(ListCheck& l, std::size_t number, std::string_view columns) {
  DateTally& t = l.dates;
  if (ReadUploadDate(columns, l.dateOrder)) {
    ++t.read;
    return;
  }
  const bool isShort = HasShortDate(columns);
  const bool other = isShort && ReadUploadDate(columns, OtherOrder(l.dateOrder));
  if (isShort && !other) ++t.shortNeither;
  std::size_t& count = other ? t.otherOnly : t.unread;
  if (count++ == 0) {
    (other ? t.firstOtherOnly : t.firstUnread) = number;
    (other ? t.firstOtherOnlyText : t.firstUnreadText) =
        std::string(WrittenDate(columns));
  }
}

std::string_view OrderName(DateOrder order) {
  return order == DateOrder::kMonthFirst ? "MDY" : "DMY";
}

// Once per list: dates that only the other order reads, when every short
// date of the list reads in it; and the date columns that no order reads
// while others of the list have a date.
void ReportDates(ListCheck& l) {
  if (l.datesRead == DatesRead::kByNoJob) return;
  const DateTally& t = l.dates;
  const bool otherOrder = t.otherOnly > 0 && t.shortNeither == 0;
  if (otherOrder) {
    const DateOrder other = OtherOrder(l.dateOrder);
    ListWarning(
        l, "date-order", t.firstOtherOnly,
        std::to_string(t.otherOnly) + " short date" +
            (t.otherOnly == 1 ? " is" : "s are") + " no day read " +
            (l.dateOrder == DateOrder::kMonthFirst ? "month" : "day") +
            " first (the first " + Shown(t.firstOtherOnlyText) +
            "), and every short date of the list reads " +
            (other == DateOrder::kMonthFirst ? "month" : "day") +
            " first: DATES=" + std::string(OrderName(other)) +
            " would read them so; as it is, /JSON and /ATOM take them as "
            "undated and may read the others as the wrong day");
  }
  std::size_t unread = t.unread, first = t.firstUnread;
  std::string text = t.firstUnreadText;
  if (!otherOrder && t.otherOnly > 0) {
    unread += t.otherOnly;
    if (first == 0 || t.firstOtherOnly < first) {
      first = t.firstOtherOnly;
      text = t.firstOtherOnlyText;
    }
  }
  if (unread == 0 || t.read == 0) return;
  ListWarning(l, "date", first,
              std::to_string(unread) + " entr" +
                  (unread == 1 ? "y has" : "ies have") +
                  " date columns (" + ColumnsText(kDateColumns) +
                  ") that hold no date of the calendar, as other entries "
                  "do (the first " + Shown(text) +
                  "); /JSON gives them a null date and /ATOM takes them as "
                  "undated");
}

void CheckEntryLine1(ListCheck& l, std::size_t number, std::string_view line) {
  ++l.areaFiles;
  // The name's slot is fetched while the other columns are looked at.
  const FileNameKey key = KeyOfFileName(Field(line, kFileNameColumns));
  l.areaFileNames.Expect(key);
  const bool almostSeparator = AlmostSeparator(line);
  if (almostSeparator) {
    ListWarning(l, "almost-separator", number,
                "line is almost a separator line (" + SeparatorText() +
                    " and nothing else); it is read as a file entry");
  }
  // A line out of step says nothing about its size column.
  constexpr ListColumns beforeUploader = {
      kFileNameColumns.column,
      kUploaderColumns.column - kFileNameColumns.column};
  if (Blank(Field(line, beforeUploader)) &&
      !Blank(Field(line, kUploaderColumns))) {
    Slipped(l, number,
            "entry line 1 looks like an entry's line 2 (an uploader in " +
                ColumnsText(kUploaderColumns) +
                "); the entries of this area may be shifted by a line");
    return;
  }
  const std::string_view name = Field(line, kFileNameColumns);
  if (Blank(name)) {
    Slipped(l, number,
            "entry line 1 is blank in " + ColumnsText(kFileNameColumns) +
                "; the entries of this area may be shifted by a line");
    return;
  }
  std::string_view field = Field(line, kSizeColumns);
  if (!ReadSizeNumber(field)) {
    ListWarning(l, "size", number,
                "size field " + Shown(field) +
                    " is not a number in range; the listing shows 0b");
  }
  if (std::size_t first = l.areaFileNames.Note(key, number)) {
    ListWarning(l, "same-file", number,
                "file " + Shown(TrimmedView(name)) + " is listed again (also "
                "on line " + std::to_string(first) +
                    " of this area); a re-upload shows twice");
  }
  if (l.lineBytes.utf8Lead) {
    CheckUtf8(l, number, "file name", name);
    CheckUtf8(l, number, "description", Field(line, kDescriptionColumns));
  }
  // A separator's hyphens hold no date to speak of.
  if (!almostSeparator) TallyDate(l, number, Field(line, kDateColumns));
}

// The uploader field as a hand edit leaves it: blank, or moved out of its
// columns. The thanks section prints what the columns hold.
void CheckUploaderField(ListCheck& l, std::size_t number,
                        std::string_view line) {
  const std::string_view uploader = Field(line, kUploaderColumns);
  constexpr ListColumns left = {kSizeColumns.column,
                                kUploaderColumns.column - kSizeColumns.column};
  const bool shiftedLeft = !Blank(Field(line, left));
  const bool blank = !shiftedLeft && Blank(uploader);
  const bool shiftedRight = !shiftedLeft && !blank && uploader.front() == ' ';
  if (!shiftedLeft && !blank && !shiftedRight) return;  // most lines
  const std::string field = ColumnsText(kUploaderColumns);
  const std::string thanked = Shown(ProperCase(TrimmedView(uploader)));
  if (shiftedLeft) {
    ListWarning(l, "uploader", number,
                "line 2 holds text in " + ColumnsText(left) +
                    ", left of the uploader field (" + field +
                    "); the name is shifted and is thanked as " + thanked);
  } else if (blank) {
    ListWarning(l, "uploader", number,
                "the uploader field (" + field +
                    ") is blank; the thanks section shows an empty name");
  } else {
    ListWarning(l, "uploader", number,
                "the uploader field (" + field + ") starts with a blank in "
                "column " + std::to_string(kUploaderColumns.column) +
                    "; the name is shifted and is thanked as " + thanked);
  }
}

void CheckEntryLine2(ListCheck& l, std::size_t number, std::string_view line) {
  if (line == kSeparatorLine) {
    Slipped(l, number,
            "a separator line is read as an entry's line 2; the next area is "
            "read as entries");
    return;
  }
  std::string_view uploader = Field(line, kUploaderColumns);
  if (!l.slippedInArea) CheckUploaderField(l, number, line);
  if (l.lineBytes.utf8Lead) {
    CheckUtf8(l, number, "uploader", uploader);
    CheckUtf8(l, number, "description", Field(line, kMoreDescriptionColumns));
  }
  if (l.sysopName.Empty()) return;
  if (line.size() < kUploaderColumns.last() &&
      PadRight(uploader, kUploaderColumns.width).View() == l.sysopSlot) {
    ListWarning(l, "short-sysop", number,
                "line 2 ends before column " +
                    std::to_string(kUploaderColumns.last()) +
                    ", so the operator's name does not match and his own "
                    "upload will be thanked");
    return;
  }
  // His name in another case; lengths first, as this runs once per file:
  // a field that starts with his name's first column ends it where his
  // name ends, or it cannot hold his name.
  std::string_view upper = l.sysopUpper.View();
  const std::size_t n = upper.size();
  if (n == 0 || uploader.empty()) return;
  if (uploader.front() != ' ' &&
      (uploader.size() < n || uploader[n - 1] == ' ' ||
       (uploader.size() > n && uploader[n] != ' '))) {
    return;
  }
  std::string_view name = TrimmedView(uploader);
  if (name.size() == upper.size() && name != upper &&
      UpperCase(name).View() == upper) {
    ListWarning(l, "sysop-case", number,
                "the operator's name is written " + Shown(name) +
                    ", not in upper case; his own upload will be thanked");
  }
}

// In a list read by CR, an LF alone is an ordinary character: what it was
// meant to end runs on into this line.
void CheckLineEnd(ListCheck& l, std::size_t number) {
  if (!l.crMode || !l.lineBytes.lineFeed) return;
  ListWarning(l, "mixed-line-ends", number,
              "mixed line ends: the line holds an LF without a CR, while the "
              "list's lines end in CR LF; the lines it ends are read as part "
              "of this one");
}

// The table slot of the name that the next entry's line 1 most likely
// holds, fetched a whole line ahead: the line after an empty line 3 stands
// right behind its line end, within the slack that follows every view (a
// wrong guess only fetches a slot for nothing). Fetched at line 1 itself,
// the slot came from memory too late for its look-up.
void ExpectNextFileName(ListCheck& l, std::string_view line3) {
  const char* next = line3.data() + line3.size() + (l.crMode ? 2 : 1);
  l.areaFileNames.Expect(
      KeyOfFileName(std::string_view(next, kFileNameColumns.width)));
}

void OnListLine(ListCheck& l, WalkLine role, std::size_t number,
                std::string_view line, bool cut) {
  if (cut) {
    ListWarning(l, "cut-line", number,
                "line has " + TooLong() + "; the rest is cut off");
  }
  // One pass tells most lines' checks that they have nothing to find; of
  // the lines nobody reads, only an LF matters.
  if (role == WalkLine::kEntryStart || role == WalkLine::kEntryLine2 ||
      role == WalkLine::kAreaName) {
    l.lineBytes = SummarizeBytes(line.data(), line.size());
  } else {
    l.lineBytes = {line.find('\n') != std::string_view::npos};
  }
  CheckLineEnd(l, number);
  switch (role) {
    case WalkLine::kPreamble:
      if (line == kSeparatorLine) l.separatorSeen = true;
      break;
    case WalkLine::kAreaName:
      EndArea(l);
      l.separatorSeen = true;
      l.inArea = true;
      l.areaLine = number;
      l.areaName = std::string(TrimmedView(line));
      l.areaFiles = 0;
      l.slippedInArea = false;
      l.areaNames.push_back(l.areaName);
      CheckTab(l, number, line);
      break;
    case WalkLine::kEntryStart:
      if (line != kSeparatorLine) {
        CheckTab(l, number, line);
        CheckEntryLine1(l, number, line);
      }
      break;
    case WalkLine::kEntryLine2:
      CheckTab(l, number, line);
      CheckEntryLine2(l, number, line);
      break;
    case WalkLine::kEntryLine3:
      ExpectNextFileName(l, line);
      if (line == kSeparatorLine) {
        Slipped(l, number,
                "a separator line is read as an entry's line 3; the next area "
                "is read as entries");
      }
      break;
    case WalkLine::kAreaHeading:
      break;
  }
}

}  // namespace

LintedList LintUploadList(TextReader& list, std::string_view sysopName,
                          DateOrder dateOrder, DatesRead datesRead,
                          const ListFindings& report) {
  ListCheck l{
      report,
      std::string(
          PadRight(UpperCase(sysopName), kUploaderColumns.width).View()),
      Text(sysopName), UpperCase(TrimmedView(sysopName)),
      list.lineEnd() == LineEnd::kCarriageReturn};
  l.dateOrder = dateOrder;
  l.datesRead = datesRead;
  TextWriter listing;
  listing.OpenSink();
  // A sink: the walk writes to it and never opens a file by its name.
  CreditFile credits{""};
  credits.OpenSink();
  // Every area hidden: the walk reads each line exactly as a job does, and
  // spends nothing on file lines that nobody would see.
  static const Text kEverything[] = {Text("*")};
  ListingJob job;
  ProgressDisplay display;
  WalkObserver observer = [&](WalkLine role, std::string_view line) {
    OnListLine(l, role, list.LinesRead(), line, list.LastLineCut());
  };
  ProcessUploadList({list, listing, credits}, job, {sysopName, kEverything},
                    display, &observer);
  EndArea(l);
  ReportDates(l);
  if (!l.separatorSeen) {
    ListWarning(l, "no-separator", 0,
                "holds no separator line (" + SeparatorText() +
                    "); every listing would be "
                "deleted");
  }
  if (list.CtrlZBeforeEnd()) {
    ListWarning(l, "ctrl-z", 0,
                "a Ctrl-Z after line " + std::to_string(list.LinesRead()) +
                    " ends the file; the rest is not read");
  }
  return {std::move(l.areaNames)};
}
