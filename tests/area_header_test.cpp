#include "listing/area_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(AreaHeader, Frames) {
  EXPECT_EQ(ColourAreaHeader("Games").View(),
            "@01@\xB0\xB1\xB2\xDB @0F@Games @01@\xDB\xB2\xB1\xB0@0F@");
  EXPECT_EQ(PlainAreaHeader("Games").View(),
            "\xB0\xB1\xB2\xDB Games \xDB\xB2\xB1\xB0");
  // The colour header keeps 255 characters: 242 of a long name.
  const std::string longName(250, 'x');
  EXPECT_EQ(ColourAreaHeader(longName).Length(), 255u);
  // The cut at 255 took the closing frame, so the 13 characters stripped at the end are name: 242
  // - 13 = 229.
  EXPECT_EQ(StripAreaFrame(ColourAreaHeader(longName)).View(),
            std::string(229, 'x'));
}

// A part of a listing that begins inside an area: the name cut so that
// the header, centred in 80 columns, ends by column 79.
TEST(AreaHeader, ContinuedFitsSeventyNineColumns) {
  const std::string front = "\xB0\xB1\xB2\xDB ", back = " \xDB\xB2\xB1\xB0";
  const std::string name57(57, 'n');
  const TextCase cases[] = {
      {"a short name", "Games", front + "Games (continued)" + back},
      {"57 characters, the most that fit", name57,
       front + name57 + " (continued)" + back},
      {"a longer name is cut", name57 + "xyz",
       front + name57 + " (continued)" + back},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ContinuedAreaHeader(c.input).View(), c.expected);
  }
  EXPECT_EQ(ContinuedAreaHeader(name57 + "xyz").Length(), 79u);
}

TEST(AreaHeader, StripAreaFrame) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  const std::string colourFront = "@01@\xB0\xB1\xB2\xDB @0F@";
  const std::string colourBack = " @01@\xDB\xB2\xB1\xB0@0F@";
  const TextCase cases[] = {
      {"thirty characters", thirty, "NOPQ"},
      {"twenty-seven", thirty.substr(0, 27), "N"},
      {"twenty-six", thirty.substr(0, 26), ""},
      {"thirteen", thirty.substr(0, 13), ""},
      {"empty", "", ""},
      {"colour header", colourFront + "Games" + colourBack, "Games"},
      {"colour header of an empty name", colourFront + colourBack, ""},
      {"keeps blanks", colourFront + " Odd  name " + colourBack, " Odd  name "},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StripAreaFrame(c.input).View(), c.expected);
  }
}

}  // namespace
