/*
 * Checks which areas and files a listing job picks, and which option values are usable, by calling
 * the functions directly on short strings. AreaChoicesOf turns a value into choices, which
 * JobSelection combines with the hidden patterns and a cap. SCOPED_TRACE names the table row that
 * fails.
 */
#include "listing/job_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The areas a job with "/AREAS=" given value lists, of a board whose
// HIDE= hides "Sysop*".
TEST(JobSelection, ChoosesAreasByTheirPatterns) {
  const std::vector<Text> hidden = {Text("Sysop*")};
  const struct {
    const char* name;
    std::string value;
    std::vector<std::string> listed;  // of the four areas below
  } cases[] = {
      {"no patterns: what HIDE= leaves", "",
       {"Games", "Games Old", "DOS Tools"}},
      {"one name", "Games", {"Games"}},
      {"letters in either case", "gAMES", {"Games"}},
      {"a star", "Games*", {"Games", "Games Old"}},
      {"\"?\" for the blank a word cannot hold", "DOS?TOOLS", {"DOS Tools"}},
      {"several, separated by commas", "DOS*,Games",
       {"Games", "DOS Tools"}},
      {"\"!\" leaves out what the others choose", "Games*,!Games?Old",
       {"Games"}},
      {"\"!\" before any pattern without", "!Games?Old,Games*", {"Games"}},
      {"\"!\" alone: every other area", "!Games*", {"DOS Tools"}},
      {"HIDE= still hides a chosen area", "Sysop*,Games", {"Games"}},
      {"a pattern that matches none", "Utilities", {}},
      {"an empty item matches no area", "Games,,", {"Games"}},
  };
  // "Sysop Only" alone matches the hidden pattern, so every row also shows that hiding holds.
  const std::vector<std::string> areas = {"Games", "Games Old", "DOS Tools",
                                          "Sysop Only"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JobSelection selection(hidden, AreaChoicesOf(c.value), 0);
    std::vector<std::string> listed;
    for (const std::string& area : areas) {
      if (selection.ListsArea(area)) listed.push_back(area);
    }
    // The order is that of areas, not of the patterns: "DOS*,Games" still gives "Games" first.
    EXPECT_EQ(listed, c.listed);
  }
}

TEST(JobSelection, CapsEachAreasFilesByTheirPosition) {
  // "!Old" alone chooses every area but "Old"; positions count from 1, so a cap of 2 admits 1 and
  // 2.
  const JobSelection capped({}, AreaChoicesOf("!Old"), 2);
  EXPECT_TRUE(capped.ListsFile("New", 1));
  EXPECT_TRUE(capped.ListsFile("New", 2));
  EXPECT_FALSE(capped.ListsFile("New", 3));
  // Position 1 is within the cap, so only the area's pattern refuses this file.
  EXPECT_FALSE(capped.ListsFile("Old", 1));
  const JobSelection uncapped;
  EXPECT_TRUE(uncapped.ListsFile("New", 100000));
}

TEST(JobSelection, ValueForms) {
  const struct {
    std::string value;
    // Digits also form a pattern, so "10000" is usable here though not as a count. An empty item,
    // or a "!" with nothing after it, spoils the whole list.
    bool patterns;  // a usable "/AREAS=" value
    // Usable counts run from 1 to 9999, without sign, leading zero or trailing letter; the
    // 23-digit row would overflow 64 bits.
    bool count;     // a usable "/MAX=" value
  } cases[] = {
      {"1", true, true},
      {"9999", true, true},
      {"10000", true, false},
      {"0", true, false},
      {"007", true, false},
      {"-3", true, false},
      {"+3", true, false},
      {"3x", true, false},
      {"99999999999999999999999", true, false},
      {"", false, false},
      {"Games,Utils", true, false},
      {"!Games", true, false},
      {"Games,", false, false},
      {",Games", false, false},
      {"Games,,Utils", false, false},
      {"!", false, false},
      {"Games,!", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IsAreaPatternList(c.value), c.patterns);
    EXPECT_EQ(IsMostFilesCount(c.value), c.count);
  }
  EXPECT_EQ(MostFilesOf("20"), 20u);
}

}  // namespace
