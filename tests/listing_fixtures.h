// Upload-list fixtures in the board's fixed columns, and the expected
// pieces of a listing (banners, credit lines, area header frames, file
// lines), written out from the listing layout for the end-to-end tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_support.h"

namespace fixture {

using Lines = std::vector<std::string>;

std::string Blanks(std::size_t count);
Lines Join(std::initializer_list<Lines> parts);

// ---- The upload list --------------------------------------------------

// Exactly 79 hyphens: the line that opens every area block.
extern const std::string kSeparator;

// A report heading before the first area block.
Lines Preamble();
// The separator, the area name line ("  " and the name) and the four
// heading lines that the walk skips.
Lines AreaStart(std::string_view name);
// The four heading lines after an area name.
Lines AreaHeading();

// Entry line 1: the name in columns 1-12, the size right-aligned in
// columns 14-25, an upload date in 27-36, the description from column 41.
// A size longer than 12 characters starts at column 14 and runs on.
std::string Line1(std::string_view name, std::string_view size,
                  std::string_view description);
// Entry line 2: the uploader from column 17, padded with blanks to column
// 39; when more is not empty, a blank and more from column 41.
std::string Line2(std::string_view uploader, std::string_view more = "");
// The three lines of an entry (line 3 empty).
Lines Entry(std::string_view name, std::string_view size,
            std::string_view description, std::string_view uploader,
            std::string_view more = "");
// The same, its date columns (26-40) holding date.
Lines DatedEntry(std::string_view name, std::string_view size,
                 std::string_view date, std::string_view description,
                 std::string_view uploader, std::string_view more = "");

// ---- The listing ------------------------------------------------------

// The texts the program words itself.
extern const std::string kNoticeTop;     // 44 characters
extern const std::string kNoticeBottom;  // 42 characters
extern const std::string kTitle;         // 39 characters

Lines PlainBanner();
Lines MessageBanner();
Lines ColourBanner();
Lines PlainCreditLine();
Lines MessageCreditLine();
Lines ColourCreditLine();

// The frames around an area name in the two kinds of area header.
extern const std::string kPlainFront;   // "░▒▓█ "
extern const std::string kPlainBack;    // " █▓▒░"
extern const std::string kColourFront;  // "@01@░▒▓█ @0F@"
extern const std::string kColourBack;   // " @01@█▓▒░@0F@"

// A file line: name (12), blank, size (4), blank, description; the colour
// one puts "@0B@", " @0F@" and " @0E@" in front of the three.
std::string PlainFile(std::string_view name, std::string_view size,
                      std::string_view description);
std::string ColourFile(std::string_view name, std::string_view size,
                       std::string_view description);

// The thanks section around its names lines (each with its two-blank
// indent): the empty line, heading, upper rule, the empty line the first
// names line leaves, the names lines, the indent-only line, lower rule
// and closing line.
Lines PlainThanks(const Lines& namesLines);
Lines ColourThanks(const Lines& namesLines);

// ---- Running ----------------------------------------------------------

// The operator of every configuration written here.
constexpr std::string_view kSysop = "Lars Tvedt";

// Writes QXLST.CFG (operator kSysop, input UPLOADS.LST, then jobLines) and
// UPLOADS.LST into dir, runs qxlst there and checks that it ended with
// status 0 and left exactly the configuration, the upload list and
// expectedListings in the directory. The console log goes to *log when
// given.
::testing::AssertionResult RunJobs(const ScratchDir& dir,
                                   std::string_view uploadList,
                                   const Lines& jobLines,
                                   const Lines& expectedListings,
                                   std::string* log = nullptr);

// A whole plain listing around body: banner, body, credit line, CR LF.
std::string PlainListing(const Lines& body);

// Runs the one job "FILE=OUT.TXT" plus options on list and checks the
// listing it leaves, byte for byte; returns the console log.
std::string ExpectListing(const Lines& list, std::string_view options,
                          const std::string& expected);

// One job of a run and the listing it must write.
struct JobListing {
  const char* file;
  const char* jobLine;
  const std::string& expected;
};

// Runs every job on uploadList in one run and checks each listing, byte
// for byte, against its expected bytes.
void ExpectJobListings(std::string_view uploadList,
                       std::initializer_list<JobListing> jobs);

// The area names of a console log, in the order they were logged.
Lines AreasLogged(const std::string& log);

}  // namespace fixture
