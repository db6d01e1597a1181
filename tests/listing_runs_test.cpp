// The colour-code parser of the viewer: a listing's line as runs.
#include "view/listing_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one run must hold. The text is an owned string, so a row of the table needs no line to
// point into; a clear-screen run has empty text.
struct ExpectedRun {
  RunKind kind;
  std::string text;
  // The two hex digits of the code in force, read as one number: @1F@ gives 0x1F. A clear-screen
  // run carries it too, 0x0E in "@0E@@CLS@Hi".
  int attribute;
};

constexpr RunKind kT = RunKind::kText;
constexpr RunKind kCls = RunKind::kClearScreen;

TEST(ListingView, SplitsLinesIntoRuns) {
  const struct {
    const char* name;
    std::string line;
    int startAttribute;
    std::vector<ExpectedRun> runs;
    int endAttribute;
  } cases[] = {
      {"no codes", "ARJ275.ZIP 312k", 0x07, {{kT, "ARJ275.ZIP 312k", 0x07}}, 0x07},
      {"empty line", "", 0x07, {}, 0x07},
      {"attribute carried in", "abc", 0x1E, {{kT, "abc", 0x1E}}, 0x1E},
      {"code first", "@0E@Hi", 0x07, {{kT, "Hi", 0x0E}}, 0x0E},
      {"code at the line end", "Hi@0B@", 0x07, {{kT, "Hi", 0x07}}, 0x0B},
      {"code alone", "@1F@", 0x07, {}, 0x1F},
      {"adjacent codes", "@0E@@1F@x", 0x07, {{kT, "x", 0x1F}}, 0x1F},
      {"every hex digit",
       "@01@a@23@b@45@c@67@d@89@e@AB@f@CD@g@EF@h",
       0x07,
       {{kT, "a", 0x01},
        {kT, "b", 0x23},
        {kT, "c", 0x45},
        {kT, "d", 0x67},
        {kT, "e", 0x89},
        {kT, "f", 0xAB},
        {kT, "g", 0xCD},
        {kT, "h", 0xEF}},
       0xEF},
      {"codes between CP437 bytes",
       "\xDB@0C@\xB0\xB1",
       0x07,
       {{kT, "\xDB", 0x07}, {kT, "\xB0\xB1", 0x0C}},
       0x0C},
      {"lower-case digits", "@0e@x", 0x07, {{kT, "@0e@x", 0x07}}, 0x07},
      {"not hex", "@ZZ@ @0G@ @G0@", 0x07, {{kT, "@ZZ@ @0G@ @G0@", 0x07}}, 0x07},
      {"lone at signs", "@ a@b @", 0x07, {{kT, "@ a@b @", 0x07}}, 0x07},
      {"cut off at the line end", "x@0E", 0x07, {{kT, "x@0E", 0x07}}, 0x07},
      {"one digit", "@E@x", 0x07, {{kT, "@E@x", 0x07}}, 0x07},
      {"three digits", "@0EF@", 0x07, {{kT, "@0EF@", 0x07}}, 0x07},
      {"at sign before a code", "@@0E@x", 0x07,
       {{kT, "@", 0x07}, {kT, "x", 0x0E}}, 0x0E},
      {"closing at sign is not reused", "@0E@0F@x", 0x07,
       {{kT, "0F@x", 0x0E}}, 0x0E},
      {"clear screen alone", "@CLS@", 0x07, {{kCls, "", 0x07}}, 0x07},
      {"clear screen in a colour", "@0E@@CLS@Hi", 0x07,
       {{kCls, "", 0x0E}, {kT, "Hi", 0x0E}}, 0x0E},
      {"clear screen mid-line", "A@CLS@B", 0x07,
       {{kT, "A", 0x07}, {kCls, "", 0x07}, {kT, "B", 0x07}}, 0x07},
      {"clear screen look-alikes", "@cls@ @CLS @CL@", 0x07,
       {{kT, "@cls@ @CLS @CL@", 0x07}}, 0x07},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The vector starts with a stale run, so a call that appended instead of replacing would fail
    // the size check, even for an empty line.
    std::vector<ListingRun> runs{{kT, "left over", 0x4F}};
    // The returned attribute can differ from the last run's: "Hi@0B@" gives one run in 0x07 and
    // returns 0x0B, because the code has no text after it.
    EXPECT_EQ(SplitListingLine(c.line, c.startAttribute, runs), c.endAttribute);
    // A wrong count ends the test here, before the loop could index past the end of c.runs.
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i));
      EXPECT_EQ(runs[i].kind, c.runs[i].kind);
      EXPECT_EQ(runs[i].text, c.runs[i].text);
      EXPECT_EQ(runs[i].attribute, c.runs[i].attribute);
    }
  }
}

// Compares addresses, not characters: a run's text is a view into the caller's string, so that
// string must outlive the runs and stay unchanged while they are used.
TEST(ListingView, RunsPointIntoTheLine) {
  std::string line = "@0E@Fish@0F@chips";
  std::vector<ListingRun> runs;
  SplitListingLine(line, kStartAttribute, runs);
  ASSERT_EQ(runs.size(), 2u);
  // The first code fills offsets 0-3, "Fish" 4-7 and the second code 8-11, which puts "chips" at
  // 12.
  EXPECT_EQ(runs[0].text.data(), line.data() + 4);
  EXPECT_EQ(runs[1].text.data(), line.data() + 12);
}

}  // namespace
