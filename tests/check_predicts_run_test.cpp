// `--check` against the run: boards made by a seeded generator, mistakes
// included, are checked and then run, and the run must end as the check
// predicted and write what the check said of each job. The generator gives
// every header key and option word of the configuration's tables, with
// values of each one's kind, good and bad, so a new row is tried as soon
// as it is in a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "check_prediction.h"
#include "e2e_support.h"
#include "run/configuration.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kSeparator(79, '-');
const std::string kUploadList = "UPLOADS.LST";
// Their first letters differ, so that a pattern keeping a name's first
// letter hides that area alone.
const Lines kAreaNames = {"Utilities", "Games", "Archivers", "Sysop Tools"};

// A file that an option word reads, with a line that only it holds.
struct BoardFile {
  const OptionWord* readBy;
  std::string path;
  std::string marker;
};

// A line of the header as made, and whether the run takes it for its key.
struct HeaderLine {
  const HeaderKey* key;  // null for a comment
  std::string text;
  bool counts;
};

std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool TakesValue(const OptionWord& option) {
  return option.value != ValueKind::kNone;
}

// "/HEAD=" reads HEAD.ANS.
std::vector<BoardFile> BoardFilesOfTable() {
  std::vector<BoardFile> files;
  for (const OptionWord& option : OptionWords()) {
    if (!option.unreadable) continue;
    std::string name;
    for (char c : option.word) {
      if (c != '/' && c != '=') name += c;
    }
    name += ".ANS";
    files.push_back({&option, name, "A LINE ONLY " + name + " HOLDS"});
  }
  return files;
}

class BoardMaker {
 public:
  explicit BoardMaker(unsigned seed);

  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int Between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }
  template <typename T>
  const T& OneOf(const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(
        Between(0, static_cast<int>(choices.size()) - 1))];
  }

  const std::vector<BoardFile>& boardFiles() const { return boardFiles_; }
  Lines Configuration();
  std::string UploadList();
  // What the board holds for its jobs, once its configuration and upload
  // list are made.
  BoardKnowledge Knowledge(bool listWritten) const;

 private:
  std::string Value(ValueKind kind, std::size_t capacity,
                    const std::string& ownFile, const OptionWord* option);
  std::string Name(std::size_t capacity);
  std::string Path(const std::string& ownFile);
  std::string Pattern();
  std::string AreaPatterns();
  std::string Tag(const OptionWord* option);
  std::string Address();
  std::string Url();
  std::string DownloadPattern();
  std::string Secret();
  std::string Number(const OptionWord* option);
  const std::string& OwnFile(const OptionWord& option) const;
  std::string Word(const OptionWord& option);
  std::string Misspelt(const OptionWord& option);
  std::string HeaderLookAlike(const HeaderKey& key, const std::string& text);
  std::string JobLine();
  std::string Entry(int number, bool clean);

  std::mt19937 random_;
  Lines areas_;  // of the upload list; the first is never hidden
  std::vector<BoardFile> boardFiles_;
  std::string input_;  // the upload list the run reads
  bool noEntries_ = false;
};

BoardMaker::BoardMaker(unsigned seed)
    : random_(seed), boardFiles_(BoardFilesOfTable()) {
  Lines names = kAreaNames;
  for (int count = Between(1, 3); count > 0; --count) {
    const std::string name = OneOf(names);
    areas_.push_back(name);
    names.erase(std::find(names.begin(), names.end(), name));
  }
}

std::string BoardMaker::Value(ValueKind kind, std::size_t capacity,
                              const std::string& ownFile,
                              const OptionWord* option) {
  switch (kind) {
    case ValueKind::kNone:
      return "";
    case ValueKind::kName:
      return Name(capacity);
    case ValueKind::kPath:
      return Path(ownFile);
    case ValueKind::kPattern:
      return option ? AreaPatterns() : Pattern();
    case ValueKind::kTag:
      return Tag(option);
    case ValueKind::kAddress:
      return Address();
    case ValueKind::kUrl:
      return Url();
    case ValueKind::kUrlPattern:
      return DownloadPattern();
    case ValueKind::kSecret:
      return Secret();
    case ValueKind::kNumber:
      return Number(option);
    case ValueKind::kChoice:
      return OneOf(Lines{"MDY", "DMY", "dmy", "YMD", "DMY ", ""});
  }
  return "";
}

// Never the name of the uploader of every listing's first entry, whom the
// listings then would not thank.
std::string BoardMaker::Name(std::size_t capacity) {
  static const Lines kNames = {
      "LARS TVEDT",          "LARS TVEDT",  "Test BBS", "Lars Tvedt",
      "BJ\xC3\x98RN HANSEN", "LARS TVEDT ", " LARS",    ""};
  std::string name = OneOf(kNames);
  if (capacity > 0 && Chance(0.05)) {
    while (name.size() <= capacity) name += " OF NORDLYS";
  }
  return name;
}

std::string BoardMaker::Path(const std::string& ownFile) {
  if (Chance(0.02)) return std::string(260, 'P');
  if (Chance(0.9)) return ownFile;
  Lines others = {"MISSING.ANS", "SUB", "SUB/", "", ownFile + " "};
  if (ownFile != kUploadList) others.push_back(kUploadList);
  for (const BoardFile& file : boardFiles_) {
    if (file.path != ownFile) others.push_back(file.path);
  }
  return OneOf(others);
}

// Built from an area other than the board's first, whether the board has
// it or not, or hiding none.
std::string BoardMaker::Pattern() {
  Lines hideable = kAreaNames;
  hideable.erase(std::find(hideable.begin(), hideable.end(), areas_[0]));
  std::string name = OneOf(hideable);
  const int last = static_cast<int>(name.size()) - 1;
  switch (Between(0, 6)) {
    case 0:
      return name;
    case 1:
      return AsciiUpper(name);
    case 2:
      return name.substr(0, static_cast<std::size_t>(Between(1, last))) + "*";
    case 3:
      name[static_cast<std::size_t>(Between(1, last))] = '?';
      return name;
    case 4:  // trimmed
      return "  " + name + " ";
    case 5:
      return "Zz*";
    default:
      return "";
  }
}

// A job's list of patterns: mostly one that keeps the board's first area,
// whatever else it chooses or leaves out, so that the job lists a file;
// now and then one that chooses none of the board's areas, or one that the
// run refuses. A blank would end the word: "?" stands for it.
std::string BoardMaker::AreaPatterns() {
  auto asPattern = [&](std::string name) {
    std::replace(name.begin(), name.end(), ' ', '?');
    return Chance(0.5) ? name : AsciiUpper(name);
  };
  Lines others = kAreaNames;
  others.erase(std::find(others.begin(), others.end(), areas_[0]));
  const std::string first = asPattern(areas_[0]);
  const std::string other = asPattern(OneOf(others));
  switch (Between(0, 7)) {
    case 0:
      return first;
    case 1:
      return other + "," + first;
    case 2:
      return first + ",!" + other;
    case 3:
      return "!" + other;
    case 4:
      return first.substr(0, 2) + "*";
    case 5:
      return "Zz*";  // none of the board's areas
    case 6:
      return first + ",,";
    default:
      return "!";
  }
}

// Mostly one that the option's own rule takes, now and then not.
std::string BoardMaker::Tag(const OptionWord* option) {
  static const Lines kTags = {
      "NORDLYS.FILES", "NORDLYS.FILES", "X", "FILES_2-NEW!",
      std::string(35, 'T'), std::string(36, 'T'), "N\xC3\x98RDLYS",
      "BAD/TAG", "TAG,1"};
  if (option == nullptr || !option->valueIsUsable) {
    return OneOf(kTags);
  }
  const bool usable = Chance(0.85);
  Lines fitting;
  for (const std::string& tag : kTags) {
    if (option->valueIsUsable(tag) == usable) fitting.push_back(tag);
  }
  return fitting.empty() ? OneOf(kTags) : OneOf(fitting);
}

// zone:net/node[.point].
std::string BoardMaker::Address() {
  static const Lines kGood = {"2:250/100", "2:250/100.5", "1:1/0",
                              "65535:65534/65535.65535"};
  static const Lines kBad = {"2:250",       "250/100",    "0:250/100",
                             "2:65535/100", "2:250/100.", "2:250/100 ",
                             "2:250/1x",    "70000:1/1",  ""};
  return Chance(0.9) ? OneOf(kGood) : OneOf(kBad);
}

std::string BoardMaker::Url() {
  static const Lines kGood = {"https://bbs.example.org/files",
                              "https://bbs.example.org:8443/files/",
                              "http://bbs.example.org"};
  static const Lines kBad = {"bbs.example.org/files",
                             "https://192.168.1.10/files",
                             "https://bbs.example.org:70000/files",
                             "https://bbs.example.org/new files"};
  return Chance(0.9) ? OneOf(kGood) : OneOf(kBad);
}

std::string BoardMaker::DownloadPattern() {
  static const Lines kGood = {"https://bbs.example.org/files/{area}/{file}",
                              "http://10.0.0.1:8080/get/{file}"};
  static const Lines kBad = {"https://bbs.example.org/files/{area}",
                             "https://{area}.example.org/{file}",
                             "https://bbs.example.org/{name}/{file}"};
  return Chance(0.9) ? OneOf(kGood) : OneOf(kBad);
}

std::string BoardMaker::Secret() {
  static const Lines kGood = {"SECRET", "SECRET", "12345678", ""};
  static const Lines kBad = {"123456789", "A LONG PASSWORD"};
  static const Lines kBlanks = {" PASS", "PASS "};
  if (Chance(0.85)) return OneOf(kGood);
  return Chance(0.5) ? OneOf(kBad) : OneOf(kBlanks);
}

// Mostly one that the option's own rule takes, now and then not.
std::string BoardMaker::Number(const OptionWord* option) {
  static const Lines kNumbers = {"1", "2", "14", "1000", "366", "367",
                                 "10000", "10001", "0", "007", "-3", "x",
                                 "99999999999999999999"};
  if (option == nullptr || !option->valueIsUsable) return OneOf(kNumbers);
  const bool usable = Chance(0.85);
  Lines fitting;
  for (const std::string& number : kNumbers) {
    if (option->valueIsUsable(number) == usable) fitting.push_back(number);
  }
  return fitting.empty() ? OneOf(kNumbers) : OneOf(fitting);
}

// The file that a word which reads one is given when it is given the
// right one; for any other, the upload list.
const std::string& BoardMaker::OwnFile(const OptionWord& option) const {
  for (const BoardFile& file : boardFiles_) {
    if (file.readBy == &option) return file.path;
  }
  return kUploadList;
}

std::string BoardMaker::Word(const OptionWord& option) {
  return std::string(option.word) +
         Value(option.value, 0, OwnFile(option), &option);
}

std::string BoardMaker::Misspelt(const OptionWord& option) {
  std::string word(option.word);
  const std::string value = Value(option.value, 0, OwnFile(option), &option);
  // Before the "=" of a word that takes a value.
  const std::size_t end = word.size() - (TakesValue(option) ? 1 : 0);
  switch (Between(0, 3)) {
    case 0:
      word.insert(end, "S");
      break;
    case 1:
      word.erase(end - 1, 1);
      break;
    case 2:
      word = AsciiLower(word);
      break;
    default:
      return TakesValue(option) ? word : word + "=" + value;
  }
  return word + value;
}

// "Sysop=", " SYSOP=" or "SYSOPS=": a line the run does not take for key.
std::string BoardMaker::HeaderLookAlike(const HeaderKey& key,
                                        const std::string& text) {
  const std::string value = text.substr(key.key.size());
  std::string spelt(key.key);
  switch (Between(0, 2)) {
    case 0:
      spelt = spelt.substr(0, 1) + AsciiLower(spelt.substr(1));
      break;
    case 1:
      spelt = " " + spelt;
      break;
    default:
      spelt.insert(spelt.size() - 1, "S");
      break;
  }
  return spelt + value;
}

std::string BoardMaker::JobLine() {
  static const Lines kListingPaths = {
      "NEW1.TXT", "NEW1.TXT", "NEW2.TXT", "NEWANSI.TXT", "SUB/NEW.TXT",
      "NEW.HTM", "NEW.JSN", "NEWS.XML", "SUB/NEWS.XML", "NEW5.TXT",
      "MISSING/NEW.TXT", "SUB\\NEW.TXT", kUploadList, "QXLST151.$$$", ".",
      "", "./MESSAGES.TXT", "NEW?.TXT", "NEW3.TXT.", "\"NEW4.TXT\""};
  // A folder that exists, one that may, one that does not, a file.
  static const Lines kFolders = {"IN",      "IN",        "IN",   "IN",
                                 "IN",      "IN/",       "./IN", "SUB",
                                 "MISSING", kUploadList, ".",    ""};
  if (Chance(0.02)) return std::string(kJobKey) + std::string(260, 'L');
  Lines words;
  std::map<std::string_view, std::vector<const OptionWord*>> groups;
  std::vector<const OptionWord*> anywhere;
  for (const OptionWord& option : OptionWords()) {
    if (option.match == OptionMatch::kAnywhere) anywhere.push_back(&option);
    if (!option.group.empty()) {
      groups[option.group].push_back(&option);
    } else if (Chance(0.2)) {
      words.push_back(Word(option));
    }
  }
  // A packet's path names its folder.
  bool packet = false;
  for (auto& [group, members] : groups) {
    std::shuffle(members.begin(), members.end(), random_);
    // At most one word of a group counts; two are refused.
    const std::size_t count = Chance(0.5) ? 0 : Chance(0.05) ? 2 : 1;
    for (std::size_t i = 0; i < count && i < members.size(); ++i) {
      words.push_back(Word(*members[i]));
      packet = packet || members[i] == &OptionOf(OptionId::kPacket);
    }
  }
  if (Chance(0.15)) {
    words.push_back(Misspelt(OptionWords()[static_cast<std::size_t>(
        Between(0, static_cast<int>(OptionWords().size()) - 1))]));
  }
  if (!anywhere.empty() && Chance(0.05)) {
    words.push_back(std::string(OneOf(anywhere)->word) +
                    std::string(OneOf(anywhere)->word));
  }
  if (Chance(0.03)) words.push_back("LISTING");
  std::shuffle(words.begin(), words.end(), random_);
  std::string path;
  if (packet ? Chance(0.85) : Chance(0.05)) {
    path = OneOf(kFolders);
    // The run writes a listing "IN/" as the file IN.
    if (!packet && path.ends_with('/')) path.pop_back();
  } else {
    path = OneOf(kListingPaths);
  }
  std::string line = std::string(kJobKey) + path;
  for (const std::string& word : words) line += " " + word;
  return line;
}

Lines BoardMaker::Configuration() {
  std::vector<HeaderLine> header;
  for (const HeaderKey& key : HeaderKeys()) {
    int count = key.required || Chance(0.85) ? 1 : 0;
    if (key.repeats) count = Between(count, 2);
    if (Chance(0.02)) {
      count = 0;
    } else if (!key.repeats && Chance(0.04)) {
      ++count;  // the last one counts
    }
    for (; count > 0; --count) {
      header.push_back({&key,
                        std::string(key.key) + Value(key.value, key.capacity,
                                                     kUploadList, nullptr),
                        true});
    }
  }
  std::shuffle(header.begin(), header.end(), random_);
  if (!header.empty() && Chance(0.06)) {
    HeaderLine& line = header[static_cast<std::size_t>(
        Between(0, static_cast<int>(header.size()) - 1))];
    line.text = HeaderLookAlike(*line.key, line.text);
    line.counts = false;
  }
  if (Chance(0.04)) {
    header.insert(header.begin(),
                  HeaderLine{nullptr, "; the nightly listings", false});
  }
  if (!header.empty() && Chance(0.02)) {
    header[0].text = "\xEF\xBB\xBF" + header[0].text;
    header[0].counts = false;
  }
  Lines jobs;
  for (int n = Between(1, 3); n > 0; --n) jobs.push_back(JobLine());
  if (!header.empty() && Chance(0.04)) {
    // A key after the first FILE= line is not read.
    jobs.push_back(header[0].text);
    header.erase(header.begin());
  }
  if (Chance(0.05)) jobs.push_back(std::string(kJobKey) + "NEW1.TXT");
  Lines config;
  const HeaderKey& input = KeyOf(HeaderKeyId::kInput);
  for (const HeaderLine& line : header) {
    if (line.key == &input && line.counts) {
      input_ = line.text.substr(input.key.size());
    }
    config.push_back(line.text);
  }
  config.insert(config.end(), jobs.begin(), jobs.end());
  return config;
}

std::string BoardMaker::Entry(int number, bool clean) {
  static const Lines kUploaders = {"KARI NORDMANN", "INGRID LIEN",
                                   "BJ\xC3\x98RN HANSEN", "LARS TVEDT"};
  std::string name = "FILE" + std::to_string(number) + ".ZIP";
  std::string size = std::to_string(Between(0, 3000000));
  std::string line1 = Padded(name, 13) + Padded("", 12 - size.size()) + size +
                      " 2026-12-15    " + "A tool, number " +
                      std::to_string(number);
  std::string uploader = clean ? "KARI NORDMANN" : OneOf(kUploaders);
  std::string line2 =
      Padded(std::string(16, ' ') + Padded(uploader, 23), 40) + "with docs";
  if (clean) return Crlf({line1, line2, ""});
  switch (Between(0, 14)) {
    case 0:  // a tab typed for blanks
      line1[12] = '\t';
      break;
    case 1:  // an entry from an editor with LF line ends
      return line1 + "\n" + line2 + "\n\n";
    case 2:
      line2 = std::string(40, ' ') + "no name";
      break;
    case 3:  // the name two columns to the left
      line2 = line2.substr(2, 14) + line2.substr(16);
      break;
    case 4:  // and to the right
      line2 = "  " + line2;
      break;
    case 5:
      line1.replace(13, 12, "         n/a");
      break;
    case 6:  // a line too many
      return Crlf({line1, line2, "", ""});
    case 7:  // the operator's line 2 ends before column 39
      line2 = std::string(16, ' ') + "LARS TVEDT";
      break;
    case 8:
      line1 += std::string(250, ' ') + "x";
      break;
    case 9:  // a re-upload
      line1.replace(0, 12, Padded("FILE1.ZIP", 12));
      break;
    default:
      break;
  }
  return Crlf({line1, line2, ""});
}

std::string BoardMaker::UploadList() {
  std::string list;
  for (int n = Between(0, 2); n > 0; --n) list += Crlf({"Upload report"});
  // A night without files, which the data formats are written on too.
  noEntries_ = Chance(0.07);
  int number = 1;
  for (std::size_t a = 0; a < areas_.size(); ++a) {
    list += Crlf({kSeparator, "  " + areas_[a], "", "File Name",
                  std::string(79, '='), ""});
    const int entries = noEntries_ ? 0 : a == 0 ? Between(1, 4) : Between(0, 4);
    for (int e = 0; e < entries; ++e) {
      // The first entry of an area is whole, so that every listing credits.
      list += Entry(number++, e == 0);
    }
  }
  if (Chance(0.05)) list += "\x1A" + Crlf({"after the end"});
  return list;
}

BoardKnowledge BoardMaker::Knowledge(bool listWritten) const {
  BoardKnowledge knowledge;
  for (const BoardFile& file : boardFiles_) {
    knowledge.markers[file.path] = file.marker;
  }
  if (input_ == kUploadList && listWritten) {
    knowledge.night = noEntries_ ? BoardKnowledge::Night::kNoFiles
                                 : BoardKnowledge::Night::kEveryJobCredits;
  }
  // A board file read as the upload list has no separator line.
  for (const BoardFile& file : boardFiles_) {
    if (input_ == file.path) knowledge.night = BoardKnowledge::Night::kNoFiles;
  }
  return knowledge;
}

// The check's last line: "N errors, M warnings" (or "1 error", "1 warning").
bool HasSummaryLine(const std::string& output) {
  static const std::regex kSummary(
      R"((^|\n)\d+ errors?, \d+ warnings?\n$)");
  return std::regex_search(output, kSummary);
}

// A job line's words after its path.
Lines WordsOf(const std::string& line) {
  Lines words;
  std::size_t start = line.find(' ');
  while (start != std::string::npos) {
    const std::size_t end = line.find(' ', start + 1);
    words.push_back(line.substr(start + 1, end - start - 1));
    start = end;
  }
  return words;
}

// The generator's reach: over a shard's seeds, every key and every option
// word is given as the run reads it, and a word whose value must have a
// form is given values that have it and values that do not.
TEST(BoardMaker, GivesEveryKeyAndWordOfTheTables) {
  std::set<std::string_view> keys, words, usable, unusable;
  for (unsigned seed = 0; seed < 400; ++seed) {
    BoardMaker maker(seed);
    for (const std::string& line : maker.Configuration()) {
      if (const HeaderKey* key = HeaderKeyOf(line)) keys.insert(key->key);
      if (line.rfind(kJobKey, 0) != 0) continue;
      for (const std::string& word : WordsOf(line)) {
        const OptionWord* option = WholeWordOptionOf(word);
        if (option == nullptr) {
          for (const OptionWord* held : AnywhereOptionsIn(word)) {
            if (word == held->word) words.insert(held->word);
          }
          continue;
        }
        words.insert(option->word);
        if (option->valueIsUsable == nullptr) continue;
        const std::string value = word.substr(option->word.size());
        (option->valueIsUsable(value) ? usable : unusable).insert(option->word);
      }
    }
  }
  for (const HeaderKey& key : HeaderKeys()) {
    EXPECT_TRUE(keys.count(key.key)) << key.key;
  }
  for (const OptionWord& option : OptionWords()) {
    EXPECT_TRUE(words.count(option.word)) << option.word;
    if (option.valueIsUsable == nullptr) continue;
    EXPECT_TRUE(usable.count(option.word))
        << "a usable value of " << option.word;
    EXPECT_TRUE(unusable.count(option.word))
        << "an unusable value of " << option.word;
  }
}

// Boards per shard: each costs two runs, and a run under Wine costs far
// more than one here.
int BoardsPerShard() { return TestingWindowsBuild() ? 50 : 500; }

class CheckPredictsRun : public ::testing::TestWithParam<unsigned> {};

TEST_P(CheckPredictsRun, OnGeneratedBoards) {
  const int boards = BoardsPerShard();
  for (int i = 0; i < boards; ++i) {
    const unsigned seed = GetParam() * 100000u + static_cast<unsigned>(i);
    SCOPED_TRACE("board of seed " + std::to_string(seed));
    BoardMaker maker(seed);
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Crlf(maker.Configuration()));
    const bool listWritten = !maker.Chance(0.03);
    if (listWritten) WriteFile(dir / kUploadList, maker.UploadList());
    for (const BoardFile& file : maker.boardFiles()) {
      WriteFile(dir / file.path, Crlf({"@0E@" + file.marker}));
    }
    if (maker.Chance(0.7)) MakeDirectory(dir / "SUB");
    if (maker.Chance(0.8)) MakeDirectory(dir / "IN");
    RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
    ASSERT_TRUE(HasSummaryLine(check.output)) << check.output;
    ASSERT_GE(check.status, 0);
    ASSERT_LE(check.status, 2);
    ExpectRunAgreesWithCheck(dir.path(), check.output,
                             maker.Knowledge(listWritten));
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, CheckPredictsRun,
                         ::testing::Range(1u, 9u));

}  // namespace
