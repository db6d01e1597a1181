// End-to-end: the board's own header and footer files ("/HEAD=", "/FOOT="),
// copied into a listing after its banner and before its credit line, and
// the refusals of such files (status 7), which come before the listing's
// own and leave everything as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::Blanks;
using fixture::ColourFile;
using fixture::Entry;
using fixture::Join;
using fixture::kColourBack;
using fixture::kColourFront;
using fixture::kPlainBack;
using fixture::kPlainFront;
using fixture::Lines;
using fixture::PlainFile;

const std::string kCreditFile = "QXLST151.$$$";

// One area, "Alpha", with one file by Ole Brum.
Lines OneArea() {
  return Join({fixture::Preamble(), fixture::AreaStart("Alpha"),
               Entry("A.ZIP", "100", "First file", "OLE BRUM")});
}

// "░▒▓█ Alpha █▓▒░" is 15 characters: 32 blanks before it, 33 after.
Lines OneAreaPlainBody() {
  return {"", Blanks(32) + kPlainFront + "Alpha" + kPlainBack + Blanks(33), "",
          PlainFile("A.ZIP       ", "100b", "First file ")};
}

// A header with colour codes and a CP437 bar, CR LF; a footer with LF line
// ends only.
const std::string kHeaderFile =
    Crlf({"@0E@Welcome to Nordlys BBS \xB3 @0B@open all night", "",
          "  @0F@Upload one file, take two"});
const Lines kHeaderLines = {
    "@0E@Welcome to Nordlys BBS \xB3 @0B@open all night", "",
    "  @0F@Upload one file, take two"};
const std::string kFooterFile = "Thanks for calling!\n@0C@See you soon\n";
const Lines kFooterLines = {"Thanks for calling!", "@0C@See you soon"};

TEST(HeaderAndFooter, InEveryStyle) {
  const std::string plain =
      Crlf(Join({fixture::PlainBanner(), kHeaderLines, OneAreaPlainBody(),
                 kFooterLines, fixture::PlainCreditLine()}));
  const std::string message =
      Crlf(Join({fixture::MessageBanner(), kHeaderLines, OneAreaPlainBody(),
                 kFooterLines, fixture::MessageCreditLine()}));
  // The footer comes after the grand total and the thanks section. The
  // colour header of "Alpha" is 31 characters: 22 blanks before it in 76.
  const std::string colour = Crlf(Join(
      {fixture::ColourBanner(),
       kHeaderLines,
       {"", Blanks(11 + 22) + kColourFront + "Alpha" + kColourBack + Blanks(23),
        "", ColourFile("A.ZIP       ", "100b", "First file "),
        Blanks(18) + "@0A@1 file, 100 bytes", "",
        Blanks(18) + "@0F@Total: 1 file in 1 area, 100 bytes"},
       fixture::ColourThanks({"  Ole Brum  "}),
       kFooterLines,
       fixture::ColourCreditLine()}));
  // The last "/HEAD=" counts, and the file that it replaced is never
  // opened; one file may serve as header and footer of several jobs.
  const std::string twice =
      Crlf(Join({fixture::PlainBanner(), kFooterLines, OneAreaPlainBody(),
                 kFooterLines, fixture::PlainCreditLine()}));
  const struct {
    const char* file;
    const char* jobLine;
    const std::string& expected;
  } jobs[] = {
      {"PLAIN.TXT", "FILE=PLAIN.TXT /HEAD=HEAD.TXT /FOOT=FOOT.TXT", plain},
      {"MESS.TXT", "FILE=MESS.TXT /FOOT=FOOT.TXT /MESS /HEAD=HEAD.TXT",
       message},
      {"COLOUR.TXT",
       "FILE=COLOUR.TXT /COLOUR /ACK /TOTALS /HEAD=HEAD.TXT /FOOT=FOOT.TXT",
       colour},
      {"TWICE.TXT",
       "FILE=TWICE.TXT /HEAD=NOPE.TXT /FOOT=FOOT.TXT /HEAD=FOOT.TXT", twice},
  };
  ScratchDir dir;
  WriteFile(dir / "HEAD.TXT", kHeaderFile);
  WriteFile(dir / "FOOT.TXT", kFooterFile);
  Lines jobLines, files = {"HEAD.TXT", "FOOT.TXT"};
  for (const auto& job : jobs) {
    jobLines.push_back(job.jobLine);
    files.push_back(job.file);
  }
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(OneArea()), jobLines, files));
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.jobLine);
    EXPECT_TRUE(SameBytes(job.expected, ReadFile(dir / job.file)));
  }
  EXPECT_EQ(ReadFile(dir / "HEAD.TXT"), kHeaderFile);
  EXPECT_EQ(ReadFile(dir / "FOOT.TXT"), kFooterFile);
}

// The lines of the file as every text file is read, each ended with CR LF
// in the listing; nothing in them is interpreted.
TEST(HeaderAndFooter, LinesAsTheTextFileRulesGiveThem) {
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF only", "one\ntwo\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"last line without line end", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\n\r\nthree\r\n", {"", "", "three"}},
      {"a lone LF in a CR file", "a\nb\r\n", {"a\nb"}},
      {"Ctrl-Z ends it", "one\r\n\x1Atwo\r\n", {"one"}},
      {"cut at 255",
       std::string(300, 'x') + "\r\nend\r\n",
       {std::string(255, 'x'), "end"}},
      {"empty file", "", {}},
      {"codes and CP437 unchanged",
       "@CLS@@0E@\xC9\xCD\xBB @0e@ @ZZ@ @\r\n",
       {"@CLS@@0E@\xC9\xCD\xBB @0e@ @ZZ@ @"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "BOARD.TXT", c.bytes);
    ASSERT_TRUE(fixture::RunJobs(
        dir, Crlf(OneArea()), {"FILE=OUT.TXT /HEAD=BOARD.TXT /FOOT=BOARD.TXT"},
        {"OUT.TXT", "BOARD.TXT"}));
    EXPECT_TRUE(SameBytes(
        Crlf(Join({fixture::PlainBanner(), c.lines, OneAreaPlainBody(), c.lines,
                   fixture::PlainCreditLine()})),
        ReadFile(dir / "OUT.TXT")));
  }
}

TEST(HeaderAndFooter, NothingListedMeansNoListing) {
  ScratchDir dir;
  WriteFile(dir / "HEAD.TXT", kHeaderFile);
  EXPECT_TRUE(fixture::RunJobs(dir, Crlf(fixture::AreaStart("Empty")),
                               {"FILE=OUT.TXT /HEAD=HEAD.TXT /FOOT=HEAD.TXT"},
                               {"HEAD.TXT"}));
}

// Words that only look like the two options name no file: the listing is
// the one without them (and NOPE.TXT does not exist).
TEST(HeaderAndFooter, OnlyWholeWordsNameFiles) {
  const std::string expected =
      Crlf(Join({fixture::PlainBanner(), OneAreaPlainBody(),
                 fixture::PlainCreditLine()}));
  for (const char* options :
       {" /HEAD=", " /FOOT=", " /HEAD= /FOOT=", " /head=NOPE.TXT",
        " /Foot=NOPE.TXT", " /HEAD", " /HEADNOPE.TXT", " x/HEAD=NOPE.TXT",
        " /FOOT:NOPE.TXT"}) {
    SCOPED_TRACE(options);
    ScratchDir dir;
    ASSERT_TRUE(fixture::RunJobs(dir, Crlf(OneArea()),
                                 {"FILE=OUT.TXT" + std::string(options)},
                                 {"OUT.TXT"}));
    EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "OUT.TXT")));
  }
}

// ---------------------------------------------------------------------------
// Refusals.

struct RefusalCase {
  const char* name;
  Lines jobs;
  int status;
  std::string lastLine;
  Lines left;  // besides the board's files and what setUp made
};

TEST(HeaderAndFooter, RefusalsEndWithStatus7AndTouchNothing) {
  const std::string noHeader = "ERROR: Cannot open Header File: ";
  const std::string noFooter = "ERROR: Cannot open Footer File: ";
  const RefusalCase cases[] = {
      {"header missing",
       {"FILE=OUT.TXT /HEAD=NOPE.TXT"},
       7,
       noHeader + "NOPE.TXT",
       {kCreditFile}},
      {"footer missing",
       {"FILE=OUT.TXT /HEAD=HEAD.TXT /FOOT=NOPE.TXT"},
       7,
       noFooter + "NOPE.TXT",
       {kCreditFile}},
      {"header is a directory",
       {"FILE=OUT.TXT /HEAD=HDIR"},
       7,
       noHeader + "HDIR",
       {kCreditFile}},
      {"header is a FIFO",
       {"FILE=OUT.TXT /HEAD=PIPE"},
       7,
       noHeader + "PIPE",
       {kCreditFile}},
      {"footer is a device",
       {"FILE=OUT.TXT /FOOT=/dev/null"},
       7,
       noFooter + "/dev/null",
       {kCreditFile}},
      {"header is this job's listing",
       {"FILE=OUT.TXT /HEAD=OUT.TXT"},
       7,
       noHeader + "OUT.TXT",
       {kCreditFile}},
      {"footer is this job's listing by another name",
       {"FILE=OUT.TXT /FOOT=HDIR/../OUT.TXT"},
       7,
       noFooter + "HDIR/../OUT.TXT",
       {kCreditFile}},
      {"header is the credit file",
       {"FILE=OUT.TXT /HEAD=./QXLST151.$$$"},
       7,
       noHeader + "./QXLST151.$$$",
       {kCreditFile}},
      {"the header before the footer",
       {"FILE=OUT.TXT /FOOT=NOPE2.TXT /HEAD=NOPE1.TXT"},
       7,
       noHeader + "NOPE1.TXT",
       {kCreditFile}},
      {"the footer before a listing that cannot be created",
       {"FILE=HDIR /FOOT=NOPE.TXT"},
       7,
       noFooter + "NOPE.TXT",
       {kCreditFile}},
      {"the header before an empty listing path",
       {"FILE= /HEAD=NOPE.TXT"},
       7,
       noHeader + "NOPE.TXT",
       {kCreditFile}},
      {"the header before a listing that is the upload list",
       {"FILE=UPLOADS.LST /HEAD=NOPE.TXT"},
       7,
       noHeader + "NOPE.TXT",
       {kCreditFile}},
      {"a later job's footer",
       {"FILE=GOOD.TXT", "FILE=OUT.TXT /FOOT=NOPE.TXT"},
       7,
       noFooter + "NOPE.TXT",
       {"GOOD.TXT", kCreditFile}},
      // A finished listing of an earlier job is no longer the job's own.
      {"an earlier job's listing as header",
       {"FILE=GOOD.TXT", "FILE=OUT.TXT /HEAD=GOOD.TXT"},
       0,
       "Returning to OS",
       {"GOOD.TXT"}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::map<std::string, std::string> board = {
        {"QXLST.CFG", Crlf(Join({{"SYSOP=Lars Tvedt", "BBS=Nordlys BBS",
                                  "INPUT=UPLOADS.LST"},
                                 c.jobs}))},
        {"UPLOADS.LST", Crlf(OneArea())},
        {"HEAD.TXT", kHeaderFile},
        {"OUT.TXT", "an old listing\r\n"},
    };
    for (const auto& [name, bytes] : board) WriteFile(dir / name, bytes);
    ASSERT_EQ(mkdir((dir / "HDIR").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0600), 0);

    // A FIFO that held the run would hold the test: timeout ends it.
    RunResult result = RunShell(
        dir.path(), "timeout 20 " + ProgramCommand() + " QXLST.CFG");
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_EQ(LastLine(result.output), c.lastLine);

    Lines expected = {"HDIR", "PIPE"};
    for (const auto& entry : board) expected.push_back(entry.first);
    expected.insert(expected.end(), c.left.begin(), c.left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(dir.path()), expected);
    for (const auto& [name, bytes] : board) {
      if (c.status == 0 && name == "OUT.TXT") continue;
      EXPECT_TRUE(SameBytes(bytes, ReadFile(dir / name))) << name;
    }
    if (FileExists(dir / kCreditFile)) {
      EXPECT_EQ(ReadFile(dir / kCreditFile), "");  // nobody credited yet
    }
  }
}

TEST(HeaderAndFooter, HelpNamesTheNewKeyOptionsAndStatus) {
  ScratchDir dir;
  RunResult result = RunQxlst(dir.path(), {"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* word : {"HIDE=", "/TOTALS", "/ALL", "/HEAD=", "/FOOT=",
                           "7   a header or footer file cannot be opened"}) {
    EXPECT_NE(result.output.find(word), std::string::npos) << word;
  }
}

}  // namespace
