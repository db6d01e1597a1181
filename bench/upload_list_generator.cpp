#include "upload_list_generator.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// The board's columns (1-based). Line 1: file name in 1-12, the size with
// thousands separators right-aligned in 14-25, the upload date in 27-36,
// the first description part from 41 (at most 40 characters). Line 2: the
// uploader in 17-39, upper case and padded with blanks to 39, then a blank
// in 40 and the second description part in 41-60 when there is one.
// Line 3 is empty.
constexpr std::size_t kFileNameWidth = 12;
constexpr std::size_t kSizeWidth = 12;  // columns 14-25
constexpr std::size_t kDescriptionColumn = 41;
constexpr std::size_t kDescriptionWidth = 40;
constexpr std::size_t kUploaderIndent = 16;  // uploader from column 17
constexpr std::size_t kUploaderWidth = 23;   // to column 39
constexpr std::size_t kMoreDescriptionWidth = 20;

constexpr std::string_view kSeparatorLine =
    "-------------------------------------------------------------------------"
    "------";
constexpr std::string_view kDoubleRule =
    "========================================================================="
    "======";
static_assert(kSeparatorLine.size() == 79 && kDoubleRule.size() == 79);
constexpr std::string_view kColumnTitles =
    "File Name            Size Uploaded      Description";

// The operator uploads one file in fifty.
constexpr std::uint64_t kSysopShare = 50;

// Names are first name, an optional middle initial and a last name, at most
// 8 + 3 + 1 + 11 = 23 characters; past those, for lists of more uploaders,
// two initials without full stops stand in the middle ("ANNA KL HANSEN"),
// which still fits and never equals a name of the first kind. A few carry
// CP437 letters (0x8F, 0x90, 0x99, 0x9A, 0xA5), as names on Nordic and
// German boards do.
constexpr std::array<std::string_view, 64> kFirstNames = {
    "ANNA",      "BJORN",   "CARL",   "DAGNY",    "ERIK",      "FRIDA",
    "GUNNAR",    "HILDE",   "INGRID", "JOHAN",    "KARI",      "LEIF",
    "MARIT",     "NILS",    "OLE",    "PER",      "RAGNHILD",  "SIGRID",
    "TORE",      "ULF",     "VIGDIS", "ARNE",     "BRITT",     "DAG",
    "EINAR",     "FINN",    "GRO",    "HANS",     "IVAR",      "JENS",
    "KNUT",      "LIV",     "MAGNUS", "NINA",     "ODD",       "PETTER",
    "ROLF",      "SOLVEIG", "TRYGVE", "UNNI",     "VIDAR",     "ASTRID",
    "BENTE",     "DORTHE",  "ESPEN",  "GEIR",     "HEGE",      "JARLE",
    "KJELL",     "LENE",    "MORTEN", "OYSTEIN",  "RUNE",      "STEIN",
    "TONE",      "WENCHE",  "\x8FSA", "ANDR\x90", "J\x99RGEN", "S\x99REN",
    "J\x9ARGEN", "MICHAEL", "THOMAS", "ROBERT"};
constexpr std::array<std::string_view, 64> kLastNames = {
    "NORDMANN",  "HAUG",        "BRUM",        "AASEN",      "DAHL",
    "HANSEN",    "JOHANSEN",    "OLSEN",       "LARSEN",     "ANDERSEN",
    "PEDERSEN",  "NILSEN",      "KRISTIANSEN", "JENSEN",     "KARLSEN",
    "JOHNSEN",   "PETTERSEN",   "ERIKSEN",     "BERG",       "HAUGEN",
    "HAGEN",     "JOHANNESSEN", "ANDREASSEN",  "JACOBSEN",   "DAHLE",
    "HALVORSEN", "LUND",        "SOLBERG",     "STRAND",     "MOEN",
    "BAKKE",     "SVENDSEN",    "MARTINSEN",   "HOLM",       "LIE",
    "SUNDE",     "EIDE",        "MYHRE",       "RUUD",       "NYGAARD",
    "BERGE",     "AMUNDSEN",    "IVERSEN",     "FREDRIKSEN", "SKOGEN",
    "HOLMEN",    "NESS",        "EGGE",        "VIK",        "FOSS",
    "ROSS",      "TANGEN",      "LIND",        "BRAATEN",    "SANDVIK",
    "\x8FSHEIM", "M\x9ALLER",   "MU\xA5OZ",    "SCHMIDT",    "WAGNER",
    "BECKER",    "KOCH",        "SMITH",       "JONES"};
// Every slot filled and no name twice, or the distinct count would lie.
template <std::size_t kSize>
constexpr bool AllDistinct(const std::array<std::string_view, kSize>& names) {
  for (std::size_t i = 0; i < kSize; ++i) {
    if (names[i].empty()) return false;
    for (std::size_t j = i + 1; j < kSize; ++j) {
      if (names[i] == names[j]) return false;
    }
  }
  return true;
}
template <std::size_t kSize>
constexpr std::size_t Longest(
    const std::array<std::string_view, kSize>& names) {
  std::size_t longest = 0;
  for (std::string_view name : names) longest = std::max(longest, name.size());
  return longest;
}
static_assert(AllDistinct(kFirstNames) && AllDistinct(kLastNames));
static_assert(Longest(kFirstNames) + 4 + Longest(kLastNames) <= 23);
constexpr std::uint32_t kFirstAndLast = kFirstNames.size() * kLastNames.size();
// No initial or one: the names of every list of up to this many uploaders,
// as they always were.
constexpr std::uint32_t kOneInitialNames = kFirstAndLast * 27;
// Two initials: the names after those.
constexpr std::uint32_t kTwoInitialNames = kFirstAndLast * 26 * 26;
// Coprime with both counts (2^12 * 27 and 2^14 * 13^2), so that each
// stride walks its whole range.
constexpr std::uint32_t kNameStride = 7919;

constexpr std::array<std::string_view, 48> kAreaTopics = {
    "Utilities and Archivers",
    "Games",
    "Communications",
    "Pictures and Text",
    "Programming",
    "Disk and File Tools",
    "Editors",
    "Sound and Music",
    "Graphics Viewers",
    "Door Games",
    "BBS Software",
    "Mailers and Tossers",
    "Nodelists",
    "Virus Scanners",
    "Windows 3.x",
    "OS/2",
    "Amiga",
    "Atari ST",
    "Commodore 64",
    "Spreadsheets",
    "Databases",
    "Word Processors",
    "Education",
    "Science and Maths",
    "Ham Radio",
    "Electronics",
    "Business",
    "Home and Hobby",
    "Fonts",
    "Printer Drivers",
    "Screen Savers",
    "Demos and Intros",
    "Text Files and Ezines",
    "Humour",
    "Religion",
    "Genealogy",
    "Astronomy",
    "Aviation",
    "Maps and Travel",
    "Sports",
    "Cooking",
    "Languages",
    "Pascal Sources",
    "C Sources",
    "Assembler",
    "Batch Files",
    "Networking",
    "Misc"};

constexpr std::array<std::string_view, 80> kWords = {
    "Archiver",     "shareware",   "edition",    "with",        "docs",
    "Fast",         "small",       "viewer",     "for",         "DOS",
    "and",          "OS/2",        "too",        "Replacement", "command",
    "shell",        "Terminal",    "program",    "scripts",     "Mailer",
    "setup",        "kit",         "new",        "nodes",       "Quick",
    "transfer",     "notes",       "tips",       "Northern",    "lights",
    "over",         "M\x86lesund", "colours",    "Nordic",      "phone",
    "list",         "updated",     "weekly",     "Read",        "this",
    "before",       "you",         "download",   "Tiny",        "chess",
    "board",        "two",         "players",    "Falling",     "blocks",
    "VGA",          "colour",      "Legend",     "of",          "the",
    "Red",          "Dragon",      "door",       "game",        "v1.0",
    "v2.51",        "beta",        "registered", "source",      "included",
    "patch",        "update",      "16-bit",     "32-bit",      "EGA/VGA",
    "SoundBlaster", "fixes",       "bugs",       "utility",     "library",
    "fr\x82",       "\x84lg",      "Gr\x81n",    "caf\x82",     "na\x8Bve"};

constexpr std::array<std::string_view, 10> kExtensions = {
    "ZIP", "ARJ", "LZH", "EXE", "COM", "TXT", "GIF", "RAR", "DOC", "1ST"};

// SplitMix64: small, fast and the same everywhere, unlike the standard
// library's distributions. Only integer arithmetic, so that no libm
// rounding can change a byte of the list.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // In [0, bound); the modulo bias is far below anything a bench notices.
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
  std::uint64_t Between(std::uint64_t low, std::uint64_t high) {
    return low + Below(high - low + 1);
  }

 private:
  std::uint64_t state_;
};

// A name with two initials, the n-th of those.
std::string TwoInitialName(std::uint32_t n) {
  std::uint32_t v = static_cast<std::uint32_t>(
      (std::uint64_t{n} * kNameStride) % kTwoInitialNames);
  std::uint32_t initials = v / kFirstAndLast;
  std::string name(kFirstNames[v % kFirstNames.size()]);
  name += ' ';
  name += static_cast<char>('A' + initials / 26);
  name += static_cast<char>('A' + initials % 26);
  name += ' ';
  name += kLastNames[(v / kFirstNames.size()) % kLastNames.size()];
  return name;
}

std::string UploaderName(std::uint32_t index) {
  if (index >= kOneInitialNames) return TwoInitialName(index - kOneInitialNames);
  std::uint32_t v = static_cast<std::uint32_t>(
      (std::uint64_t{index} * kNameStride) % kOneInitialNames);
  std::string name(kFirstNames[v % kFirstNames.size()]);
  std::uint32_t initial = v / kFirstAndLast;  // 0: none
  if (initial != 0) {
    name += ' ';
    name += static_cast<char>('A' + initial - 1);
    name += '.';
  }
  name += ' ';
  name += kLastNames[(v / kFirstNames.size()) % kLastNames.size()];
  return name;
}

void AppendPadded(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  if (text.size() < width) line.append(width - text.size(), ' ');
}

std::string WithThousandsSeparators(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Sizes from 100 bytes to just under 1 GB, most of them between 10 kB and
// 10 MB as on a board of archives, so that every unit of the size
// abbreviation turns up.
std::uint64_t RandomSize(Random& random) {
  static constexpr std::array<int, 16> kDigitCounts = {3, 4, 4, 5, 5, 5, 6, 6,
                                                       6, 6, 7, 7, 7, 7, 8, 9};
  std::uint64_t low = 100;
  for (int digits = kDigitCounts[random.Below(kDigitCounts.size())]; digits > 3;
       --digits) {
    low *= 10;
  }
  return random.Between(low, low * 10 - 1);
}

std::string RandomFileName(Random& random) {
  static constexpr std::string_view kCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name;
  for (std::uint64_t n = random.Between(3, 8); n > 0; --n) {
    name += kCharacters[random.Below(kCharacters.size())];
  }
  name += '.';
  name += kExtensions[random.Below(kExtensions.size())];
  return name;
}

constexpr std::string_view kShortestWord = "new";

// Words up to a length of between minimum and width characters; minimum
// is at least the length of kShortestWord.
std::string RandomWords(Random& random, std::size_t minimum,
                        std::size_t width) {
  std::size_t target = random.Between(minimum, width);
  std::string text;
  for (int attempt = 0; attempt < 12 && text.size() < target; ++attempt) {
    std::string_view word = kWords[random.Below(kWords.size())];
    std::size_t grown = text.size() + (text.empty() ? 0 : 1) + word.size();
    if (grown > target) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  // Never empty: the board writes no blank column 40 without a part after it.
  return text.empty() ? std::string(kShortestWord) : text;
}

// The proleptic Gregorian date days after 1970-01-01, as YYYY-MM-DD.
std::string DateText(std::int64_t days) {
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t dayOfEra = days - era * 146097;
  std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t mp = (5 * dayOfYear + 2) / 153;
  std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day));
  return text;
}

constexpr std::int64_t kFirstDay = 17167;  // 2017-01-01
constexpr std::int64_t kLastDay = 20808;   // 2026-12-21

// Entry counts per area, uneven as on a real board, summing to entries.
std::vector<std::uint64_t> AreaSizes(const ListShape& shape, Random& random) {
  std::vector<std::uint64_t> weights(shape.areas);
  std::uint64_t total = 0;
  for (auto& w : weights) total += (w = random.Between(1, 4));
  std::vector<std::uint64_t> sizes(shape.areas);
  std::uint64_t sum = 0, given = 0;
  for (std::size_t a = 0; a < sizes.size(); ++a) {
    sum += weights[a];
    std::uint64_t upTo = shape.entries * sum / total;
    sizes[a] = upTo - given;
    given = upTo;
  }
  return sizes;
}

// Who uploaded entry k. New names arrive evenly over the whole list, so
// that every one of them appears; in between, earlier uploaders come back,
// the oldest ones most often, and now and then the operator uploads.
class UploaderChooser {
 public:
  UploaderChooser(const ListShape& shape, Random& random)
      : shape_(shape), random_(random) {}
  std::string Next(std::uint64_t k) {
    std::uint64_t due = (k + 1) * shape_.uploaders / shape_.entries;
    if (introduced_ == 0 || due > introduced_) {
      return UploaderName(static_cast<std::uint32_t>(introduced_++));
    }
    if (!shape_.sysop.empty() && random_.Below(kSysopShare) == 0) {
      return shape_.sysop;
    }
    std::uint64_t pick =
        std::min(random_.Below(introduced_), random_.Below(introduced_));
    return UploaderName(static_cast<std::uint32_t>(pick));
  }

 private:
  const ListShape& shape_;
  Random& random_;
  std::uint64_t introduced_ = 0;
};

class ListWriter {
 public:
  explicit ListWriter(std::FILE* out) : out_(out) {}
  void Line(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), out_);
    std::fwrite("\r\n", 1, 2, out_);
  }
  bool Ok() const { return std::ferror(out_) == 0; }

 private:
  std::FILE* out_;
};

void WriteEntry(ListWriter& writer, Random& random, std::string_view date,
                std::string_view uploader) {
  std::string line;
  AppendPadded(line, RandomFileName(random), kFileNameWidth);
  line += ' ';
  std::string size = WithThousandsSeparators(RandomSize(random));
  line.append(kSizeWidth - size.size(), ' ');
  line += size;
  line += ' ';
  line += date;
  AppendPadded(line, "", kDescriptionColumn - 1 - line.size());
  line += RandomWords(random, 8, kDescriptionWidth);
  writer.Line(line);

  line.assign(kUploaderIndent, ' ');
  AppendPadded(line, uploader, kUploaderWidth);
  // Four in ten entries have a second description part.
  if (random.Below(10) < 4) {
    line += ' ';
    line += RandomWords(random, 3, kMoreDescriptionWidth);
  }
  writer.Line(line);
  writer.Line("");
}

void WriteAreaHeading(ListWriter& writer, std::uint32_t area) {
  writer.Line(kSeparatorLine);
  writer.Line("  " + AreaName(area));
  writer.Line("");
  writer.Line(kColumnTitles);
  writer.Line(kDoubleRule);
  writer.Line("");
}

}  // namespace

std::uint32_t MaxUploaders() { return kOneInitialNames + kTwoInitialNames; }

std::string AreaName(std::uint32_t area) {
  std::string name(kAreaTopics[area % kAreaTopics.size()]);
  if (std::uint32_t round = area / kAreaTopics.size(); round != 0) {
    name += ", part " + std::to_string(round + 1);
  }
  return name;
}

bool WriteUploadList(const ListShape& shape, std::FILE* out) {
  Random random(shape.seed);
  ListWriter writer(out);
  writer.Line(shape.boardName + " - files uploaded since " +
              DateText(kFirstDay));
  writer.Line("Report written " + DateText(kLastDay) + " 23:55");
  writer.Line("");
  std::vector<std::uint64_t> sizes = AreaSizes(shape, random);
  UploaderChooser uploaders(shape, random);
  std::uint64_t k = 0;
  for (std::uint32_t area = 0; area < shape.areas; ++area) {
    WriteAreaHeading(writer, area);
    // Each area lists its uploads oldest first, over the whole period.
    for (std::uint64_t i = 0; i < sizes[area]; ++i, ++k) {
      std::int64_t day =
          kFirstDay +
          static_cast<std::int64_t>(i * (kLastDay - kFirstDay) / sizes[area]);
      WriteEntry(writer, random, DateText(day), uploaders.Next(k));
    }
    if (!writer.Ok()) return false;
  }
  return writer.Ok();
}
