/*
 * Builds the exact text that qxlst is expected to produce and runs the program to compare. The
 * small builders return lines without line endings, and Join chains them into areas, banners and
 * whole listings, which Crlf then turns into file text. RunJobs writes the configuration and
 * upload list into a scratch directory, runs the program there and checks its exit status and the
 * files left behind. The Expect functions call it first and only then compare contents byte for
 * byte, so a single changed blank in a builder matters.
 */
#include "listing_fixtures.h"

#include <algorithm>

namespace fixture {

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::string kSeparator(79, '-');

Lines Preamble() {
  return {"Nordlys BBS - files uploaded since 2026-12-15",
          "Report written 2026-12-21 23:55", ""};
}

// The titles follow the offsets used in Line1, counted from 0: Size ends at 24, Uploaded starts at
// 26 and Description at 40. Move them together.
Lines AreaHeading() {
  return {"", "File Name            Size Uploaded      Description",
          std::string(79, '='), ""};
}

Lines AreaStart(std::string_view name) {
  return Join({{kSeparator, "  " + std::string(name)}, AreaHeading()});
}

// Lays out the first line of an entry in fixed columns. With a name and size that fit, the name
// fills offsets 0 to 11, the size is right-aligned up to 24, the date starts at 26 and the
// description at 40.
std::string Line1(std::string_view name, std::string_view size,
                  std::string_view description) {
  std::string line(name);
  // Cuts as well as pads: a name of more than 12 characters loses its tail.
  line.resize(12, ' ');
  line += ' ';
  // The subtraction is unsigned, so without the test a size of 13 characters would wrap round to a
  // huge count. Such a size is kept whole and pushes the date to the right.
  if (size.size() < 12) line += Blanks(12 - size.size());
  line += size;
  if (line.size() < 26) line.resize(26, ' ');
  line += "2026-12-15";
  if (line.size() < 40) line.resize(40, ' ');
  line += description;
  return line;
}

std::string Line2(std::string_view uploader, std::string_view more) {
  std::string line = Blanks(16) + std::string(uploader);
  // With the blank added below, the second text starts at offset 40, under the description. An
  // uploader of more than 23 characters (39 - 16) shifts it right.
  if (line.size() < 39) line.resize(39, ' ');
  if (!more.empty()) line += " " + std::string(more);
  return line;
}

Lines Entry(std::string_view name, std::string_view size,
            std::string_view description, std::string_view uploader,
            std::string_view more) {
  return {Line1(name, size, description), Line2(uploader, more), ""};
}

// Expects a size of at most 12 characters; a longer one would reach into the replaced columns.
Lines DatedEntry(std::string_view name, std::string_view size,
                 std::string_view date, std::string_view description,
                 std::string_view uploader, std::string_view more) {
  std::string line1 = Line1(name, size, description);
  std::string columns = " " + std::string(date);
  columns.resize(15, ' ');
  // Offsets 25 to 39 hold the blank, the default date and its padding. Replacing 15 characters by
  // exactly 15 keeps the description at 40; a date longer than 14 is cut by the resize above.
  line1.replace(25, 15, columns);
  return {line1, Line2(uploader, more), ""};
}

// ---------------------------------------------------------------------------

const std::string kTitle = "VU Vodorer - New Files Listings - v1.51";
// The inside of the box is 49 wide, and the blanks in the banners are counted for these lengths: 5
// + 39 + 5 for the title, 2 + 44 + 3 here and 3 + 42 + 4 for the next line. A change of wording
// needs new counts.
const std::string kNoticeTop = "The newest files on this board, area by area";
const std::string kNoticeBottom = "Made from the board's upload list by qxlst";

namespace {

// Box characters of the banners.
const std::string kTopLeft = "\xC9", kTopRight = "\xBB", kSide = "\xBA";
const std::string kBottomLeft = "\xC8", kBottomRight = "\xBC", kJoint = "\xD1";
const std::string kTabSide = "\xB3", kTabLeft = "\xC0", kTabRight = "\xD9";

// Each box character is one byte, so the count is both bytes and columns.
std::string Double(std::size_t n) { return std::string(n, '\xCD'); }
std::string Single(std::size_t n) { return std::string(n, '\xC4'); }

}  // namespace

Lines PlainBanner() {
  // The two joints of the lower edge (columns 22 and 57) stand above the
  // two sides of the tab.
  return {
      "",
      Blanks(13) + kTopLeft + Double(49) + kTopRight,
      Blanks(13) + kSide + Blanks(5) + kTitle + Blanks(5) + kSide,
      Blanks(13) + kSide + Blanks(2) + kNoticeTop + Blanks(3) + kSide,
      Blanks(13) + kSide + Blanks(3) + kNoticeBottom + Blanks(4) + kSide,
      Blanks(13) + kBottomLeft + Double(7) + kJoint + Double(34) + kJoint +
          Double(6) + kBottomRight,
      Blanks(21) + kTabSide + Blanks(9) + "List of new files." + Blanks(7) +
          kTabSide,
      Blanks(21) + kTabLeft + Single(34) + kTabRight,
  };
}

Lines MessageBanner() {
  return {
      "",
      Blanks(19) + kTitle,
      Blanks(18) + kNoticeTop,
      Blanks(31) + "List of New Files.",
  };
}

// Box lines return to @0D@ before their right side, which is why the next line can open with its
// side and no code of its own.
Lines ColourBanner() {
  // Counting visible characters only, the joints stand in columns 24 and
  // 59, above the tab's sides.
  return {
      "",
      "@CLS@" + Blanks(15) + "@0D@" + kTopLeft + Double(49) + kTopRight,
      Blanks(15) + kSide + Blanks(5) + "@0E@" + kTitle + Blanks(5) + "@0D@" +
          kSide,
      Blanks(15) + kSide + Blanks(2) + "@0E@" + kNoticeTop + Blanks(3) +
          "@0D@" + kSide,
      Blanks(15) + kSide + Blanks(3) + "@0E@" + kNoticeBottom + Blanks(4) +
          "@0D@" + kSide,
      Blanks(15) + kBottomLeft + Double(7) + kJoint + Double(34) + kJoint +
          Double(6) + kBottomRight,
      "@0F@" + Blanks(23) + "@0D@" + kTabSide + Blanks(9) +
          "@0F@List of new files." + Blanks(7) + "@0D@" + kTabSide,
      "@0F@" + Blanks(23) + "@0D@" + kTabLeft + Single(34) + kTabRight,
  };
}

Lines PlainCreditLine() {
  return {"",
          Blanks(24) + "Listing written by qxlst from the board's upload list"};
}

// One empty line, not an empty list: the listing still gets a line ending here.
Lines MessageCreditLine() { return {""}; }

Lines ColourCreditLine() {
  return {"", "@0A@" + Blanks(24) +
                  "@0F@Listing written by @0E@qxlst@0F@ from the board's "
                  "upload list"};
}

const std::string kPlainFront = "\xB0\xB1\xB2\xDB ";
const std::string kPlainBack = " \xDB\xB2\xB1\xB0";
const std::string kColourFront = "@01@\xB0\xB1\xB2\xDB @0F@";
// A hex escape takes in every hex digit that follows it; the @ ends this one. Text starting with a
// digit or a letter from A to F would need a split literal.
const std::string kColourBack = " @01@\xDB\xB2\xB1\xB0@0F@";

std::string PlainFile(std::string_view name, std::string_view size,
                      std::string_view description) {
  return std::string(name) + " " + std::string(size) + " " +
         std::string(description);
}

std::string ColourFile(std::string_view name, std::string_view size,
                       std::string_view description) {
  return "@0B@" + std::string(name) + " @0F@" + std::string(size) + " @0E@" +
         std::string(description);
}

Lines PlainThanks(const Lines& namesLines) {
  const std::string rule = "  " + Single(76);
  // The line of two blanks differs from an empty one in a byte comparison.
  return Join(
      {{"", Blanks(27) + "Our special thanks go to:", rule, ""},
       namesLines,
       {"  ", rule, Blanks(22) + "For their contribution to this BBS."}});
}

Lines ColourThanks(const Lines& namesLines) {
  // The upper rule ends in the names' colour.
  const std::string rule = "@03@  " + Single(76);
  return Join(
      {{"", Blanks(27) + "@0F@Our @0C@special@0F@ thanks go to:", rule + "@0C@",
        ""},
       namesLines,
       {"  ", rule, Blanks(22) + "@0F@For their contribution to this BBS."}});
}

// ---------------------------------------------------------------------------

::testing::AssertionResult RunJobs(const ScratchDir& dir,
                                   std::string_view uploadList,
                                   const Lines& jobLines,
                                   const Lines& expectedListings,
                                   std::string* log) {
  Lines config = {"SYSOP=" + std::string(kSysop), "BBS=Nordlys BBS",
                  "INPUT=UPLOADS.LST"};
  config.insert(config.end(), jobLines.begin(), jobLines.end());
  WriteFile(dir / "QXLST.CFG", Crlf(config));
  WriteFile(dir / "UPLOADS.LST", uploadList);
  RunResult result = RunQxlst(dir.path(), {"QXLST.CFG"});
  // Stored before the status is checked, so the caller has the output of a failed run too. A null
  // log is skipped.
  if (log) *log = result.output;
  if (result.status != 0) {
    return ::testing::AssertionFailure()
           << "exit status " << result.status << " (signal " << result.signal
           << "), output:\n"
           << result.output;
  }
  // The directory must hold the listings and the two input files, nothing more or less. For
  // OUT.TXT that gives OUT.TXT, QXLST.CFG, UPLOADS.LST. A listing named twice fails, and ListDir
  // has to return its names in this sorted order.
  Lines expectedNames = expectedListings;
  expectedNames.push_back("QXLST.CFG");
  expectedNames.push_back("UPLOADS.LST");
  std::sort(expectedNames.begin(), expectedNames.end());
  Lines names = ListDir(dir.path());
  if (names != expectedNames) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "files left:";
    for (const std::string& name : names) failure << " " << name;
    failure << "; expected:";
    for (const std::string& name : expectedNames) failure << " " << name;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

std::string PlainListing(const Lines& body) {
  return Crlf(Join({PlainBanner(), body, PlainCreditLine()}));
}

// The options are joined directly to the file name, so they must bring their own separator. Both
// checks are EXPECT, so the log is returned even after a failure.
std::string ExpectListing(const Lines& list, std::string_view options,
                          const std::string& expected) {
  ScratchDir dir;
  std::string log;
  EXPECT_TRUE(RunJobs(dir, Crlf(list), {"FILE=OUT.TXT" + std::string(options)},
                      {"OUT.TXT"}, &log));
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "OUT.TXT")));
  return log;
}

void ExpectJobListings(std::string_view uploadList,
                       std::initializer_list<JobListing> jobs) {
  ScratchDir dir;
  Lines jobLines, files;
  for (const JobListing& job : jobs) {
    jobLines.push_back(job.jobLine);
    files.push_back(job.file);
  }
  // Stops here if the run failed, since comparing the files would add only noise. ASSERT leaves
  // this function alone; the calling test goes on.
  ASSERT_TRUE(RunJobs(dir, uploadList, jobLines, files));
  for (const JobListing& job : jobs) {
    SCOPED_TRACE(job.jobLine);
    EXPECT_TRUE(SameBytes(job.expected, ReadFile(dir / job.file)));
  }
}

// Returns the area names in log order, repeats included.
Lines AreasLogged(const std::string& log) {
  const std::string label = "Now Accessing Area: ";
  Lines areas;
  std::size_t at = 0;
  while ((at = log.find(label, at)) != std::string::npos) {
    at += label.size();
    std::size_t end = log.find_first_of("\r\n", at);
    // If the log ends without a line break, end is npos and the oversized count makes substr take
    // the rest.
    areas.push_back(log.substr(at, end - at));
  }
  return areas;
}

}  // namespace fixture
