// `--check` against the run: boards made by a seeded generator, mistakes
// included, are checked and then run, and the run must end as the check
// predicted and write what the check said of each job.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "check_prediction.h"
#include "e2e_support.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kSeparator(79, '-');
const std::string kHeaderMarker = "@0E@A HEADER LINE ONLY HEAD.ANS HOLDS";
const std::string kFooterMarker = "A FOOTER LINE ONLY FOOT.ANS HOLDS";

class BoardMaker {
 public:
  explicit BoardMaker(unsigned seed) : random_(seed) {}

  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int Between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }
  template <typename T>
  const T& OneOf(const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(
        Between(0, static_cast<int>(choices.size()) - 1))];
  }

  Lines Configuration(const Lines& areaNames);
  std::string UploadList(const Lines& areaNames);

 private:
  std::string JobLine();
  std::string Entry(int number, bool clean);

  std::mt19937 random_;
};

std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string BoardMaker::JobLine() {
  static const Lines kPaths = {
      "NEW1.TXT", "NEW1.TXT", "NEW2.TXT", "NEWANSI.TXT", "SUB/NEW.TXT",
      "MISSING/NEW.TXT", "SUB\\NEW.TXT", "UPLOADS.LST", "QXLST151.$$$", ".",
      "", "./MESSAGES.TXT", "NEW?.TXT", "NEW3.TXT.", "\"NEW4.TXT\""};
  static const Lines kOptions = {
      "/COLOUR", "/COLOUR", "/ACK", "/ACK", "/MESS", "/TOTALS", "/TOTALS",
      "/ALL", "/HEAD=HEAD.ANS", "/HEAD=HEAD.ANS", "/FOOT=FOOT.ANS",
      "/FOOT=FOOT.ANS", "/HEAD=NOHEAD.ANS", "/ACKS", "/MESSAGE", "/COLOURS",
      "/COLOR", "/TOTAL", "/ACK/MESS", "/HEAD=", "LISTING"};
  if (Chance(0.02)) return "FILE=" + std::string(260, 'L');
  std::string line = "FILE=" + OneOf(kPaths);
  for (int n = Between(0, 4); n > 0; --n) line += " " + OneOf(kOptions);
  return line;
}

Lines BoardMaker::Configuration(const Lines& areaNames) {
  Lines header = {"SYSOP=LARS TVEDT", "BBS=Test BBS", "INPUT=UPLOADS.LST"};
  std::shuffle(header.begin(), header.end(), random_);
  if (Chance(0.04)) header.erase(header.begin() + Between(0, 2));
  if (Chance(0.04)) header[0] = "Sysop=LARS TVEDT";
  if (Chance(0.04)) header.push_back("INPUT=NONE.LST");
  if (Chance(0.04)) header.push_back("INPUTS=OTHER.LST");
  if (Chance(0.04)) header.push_back("SYSOP=KARI");
  if (Chance(0.04)) header.insert(header.begin(), "; the nightly listings");
  if (Chance(0.02)) header[0] = "\xEF\xBB\xBF" + header[0];
  // Never the first area: every job's first entry is credited.
  if (areaNames.size() > 1 && Chance(0.3)) {
    header.push_back("HIDE=" + areaNames[1]);
  }
  Lines config = header;
  for (int n = Between(1, 3); n > 0; --n) config.push_back(JobLine());
  if (Chance(0.04)) {
    // A key after the first FILE= line is not read.
    std::string moved = config[0];
    config.erase(config.begin());
    config.push_back(moved);
  }
  if (Chance(0.05)) config.push_back("FILE=NEW1.TXT");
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

std::string BoardMaker::UploadList(const Lines& areaNames) {
  std::string list;
  for (int n = Between(0, 2); n > 0; --n) list += Crlf({"Upload report"});
  int number = 1;
  for (std::size_t a = 0; a < areaNames.size(); ++a) {
    list += Crlf({kSeparator, "  " + areaNames[a], "", "File Name",
                  std::string(79, '='), ""});
    const int entries = a == 0 ? Between(1, 4) : Between(0, 4);
    for (int e = 0; e < entries; ++e) {
      // The first entry of an area is whole, so that every listing credits.
      list += Entry(number++, e == 0);
    }
  }
  if (Chance(0.05)) list += "\x1A" + Crlf({"after the end"});
  return list;
}

Lines AreaNames(BoardMaker& maker) {
  Lines names = {"Utilities", "Games", "Archivers", "Sysop Tools"};
  int count = maker.Between(1, 3);
  Lines chosen;
  for (int i = 0; i < count; ++i) {
    chosen.push_back(names[static_cast<std::size_t>(maker.Between(0, 3 - i))]);
    names.erase(std::find(names.begin(), names.end(), chosen.back()));
  }
  return chosen;
}

// The check's last line: "N errors, M warnings" (or "1 error", "1 warning").
bool HasSummaryLine(const std::string& output) {
  static const std::regex kSummary(
      R"((^|\n)\d+ errors?, \d+ warnings?\n$)");
  return std::regex_search(output, kSummary);
}

// Boards per shard: each costs two runs, and a run under Wine costs far
// more than one here.
int BoardsPerShard() { return TestingWindowsBuild() ? 50 : 400; }

class CheckPredictsRun : public ::testing::TestWithParam<unsigned> {};

TEST_P(CheckPredictsRun, OnGeneratedBoards) {
  const int boards = BoardsPerShard();
  for (int i = 0; i < boards; ++i) {
    const unsigned seed = GetParam() * 100000u + static_cast<unsigned>(i);
    SCOPED_TRACE("board of seed " + std::to_string(seed));
    BoardMaker maker(seed);
    const Lines areas = AreaNames(maker);
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Crlf(maker.Configuration(areas)));
    if (!maker.Chance(0.03)) {
      WriteFile(dir / "UPLOADS.LST", maker.UploadList(areas));
    }
    WriteFile(dir / "HEAD.ANS", Crlf({kHeaderMarker}));
    WriteFile(dir / "FOOT.ANS", Crlf({kFooterMarker}));
    if (maker.Chance(0.7)) MakeDirectory(dir / "SUB");
    RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
    ASSERT_TRUE(HasSummaryLine(check.output)) << check.output;
    ASSERT_GE(check.status, 0);
    ASSERT_LE(check.status, 2);
    ExpectRunAgreesWithCheck(
        dir.path(), check.output,
        {BoardKnowledge::Night::kEveryJobCredits,
         {{"HEAD.ANS", kHeaderMarker}, {"FOOT.ANS", kFooterMarker}}});
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, CheckPredictsRun,
                         ::testing::Range(1u, 9u));

}  // namespace
