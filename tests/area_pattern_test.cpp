#include "listing/area_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AreaPattern, MatchesTheWholeName) {
  const struct {
    std::string pattern;
    std::string name;
    bool matches;
  } cases[] = {
      {"Games", "Games", true},
      {"Games", "Games2", false},
      {"Games", "Game", false},
      {"Games", " Games", false},
      // ASCII letters in either case; other bytes only as themselves.
      {"gAMES", "GaMes", true},
      {"SYSOP ONLY", "Sysop Only", true},
      {"\x8Flesund", "\x8FLESUND", true},
      {"\x8Flesund", "\x86lesund", false},  // CP437 letters are not folded
      {"@", "`", false},                    // 0x40 and 0x60 are no letters
      {"[", "{", false},
      // "*": any run, none included.
      {"*", "", true},
      {"*", "Anything at all", true},
      {"Sysop*", "Sysop", true},
      {"Sysop*", "Sysop uploads", true},
      {"Sysop*", "The Sysop", false},
      {"*Only", "Sysop Only", true},
      {"*Only", "Only more", false},
      {"S*y", "Sysop Only", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcb", false},
      {"*ab", "aab", true},
      {"*aab", "aaab", true},
      {"a*ab", "aXab", true},
      {"**", "x", true},
      {"Games*X", "Games", false},
      // "?": exactly one character, any byte.
      {"?", "A", true},
      {"?", "", false},
      {"?", "AB", false},
      {"G?mes", "Games", true},
      {"G?mes", "Gmes", false},
      {"Games?", "Games", false},
      {"?*?", "ab", true},
      {"?*?", "a", false},
      {"Caf?", "Caf\x82", true},
      // Blanks are characters like any other.
      {"Sysop Only", "Sysop  Only", false},
      {"", "", true},
      {"", "A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.pattern + "\" against \"" + c.name + "\"");
    EXPECT_EQ(MatchesAreaPattern(c.pattern, c.name), c.matches);
  }
}

// Many stars against a long name that fails only at its end: the search
// must not try every way of placing them.
TEST(AreaPattern, ManyStarsStayQuick) {
  const std::string name = std::string(254, 'a') + "c";
  EXPECT_FALSE(MatchesAreaPattern("*a*a*a*a*a*a*a*a*a*a*a*a*b", name));
  EXPECT_TRUE(MatchesAreaPattern("*a*a*a*a*a*a*a*a*a*a*a*a*c", name));
}

TEST(AreaPattern, AnyOfSeveral) {
  const std::vector<Text> patterns = {Text("Sysop*"), Text("Staging")};
  EXPECT_TRUE(MatchesAnyAreaPattern(patterns, "SYSOP ONLY"));
  EXPECT_TRUE(MatchesAnyAreaPattern(patterns, "staging"));
  EXPECT_FALSE(MatchesAnyAreaPattern(patterns, "Games"));
  EXPECT_FALSE(MatchesAnyAreaPattern({}, "Games"));
}

}  // namespace
