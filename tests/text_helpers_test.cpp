#include "support/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// One helper of one text argument, with the expected result.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

// One helper of a text and a width.
struct WidthCase {
  const char* name;
  std::string input;
  int width;
  std::string expected;
};

TEST(TextHelpers, Trim) {
  const TextCase cases[] = {
      {"empty", "", ""},
      {"three blanks", "   ", ""},
      {"two on each side", "  A B  ", "A B"},
      {"leading only", " A", "A"},
      {"trailing only", "A ", "A"},
      {"inner blanks kept", "A  B", "A  B"},
      {"tab is no blank", "\tA\t", "\tA\t"},
      {"NUL is no blank", std::string("\0A", 2), std::string("\0A", 2)},
      {"CP437 non-breaking blank kept", "\xFFZ\xFF", "\xFFZ\xFF"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Trim(c.input).View(), c.expected);
  }
}

TEST(TextHelpers, PadRight) {
  const WidthCase cases[] = {
      {"operator name", "LARS TVEDT", 23, "LARS TVEDT" + Blanks(13)},
      {"empty", "", 3, "   "},
      {"exact", "ABC", 3, "ABC"},
      {"longer unchanged", "ABCDE", 3, "ABCDE"},
      {"width 0", "AB", 0, "AB"},
      {"keeps trailing blanks", "A ", 3, "A  "},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PadRight(c.input, static_cast<std::uint8_t>(c.width)).View(),
              c.expected);
  }
}

TEST(TextHelpers, Centre) {
  const WidthCase cases[] = {
      {"odd blank to the right", "AB", 7, "  AB   "},
      {"even split", "ABC", 7, "  ABC  "},
      {"exact fit", "ABCDEFG", 7, "ABCDEFG"},
      {"one short", "ABCDEF", 7, "ABCDEF "},
      {"longer unchanged", "ABCDEFGH", 7, "ABCDEFGH"},
      {"empty, even width", "", 4, "    "},
      {"empty, odd width", "", 5, "     "},
      {"width 0", "", 0, ""},
      {"widest", "A", 255, Blanks(127) + "A" + Blanks(127)},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Centre(c.input, static_cast<std::uint8_t>(c.width)).View(),
              c.expected);
  }
}

TEST(TextHelpers, UpperCase) {
  const TextCase cases[] = {
      {"letters", "abc xyz", "ABC XYZ"},
      {"already upper", "LARS TVEDT", "LARS TVEDT"},
      // '`' and '{' stand just outside a..z.
      {"neighbours of a-z", "`az{", "`AZ{"},
      {"digits and signs", "4dos-6.02!", "4DOS-6.02!"},
      {"accented letters pass", "\x82\x84\x86\x94", "\x82\x84\x86\x94"},
      {"empty", "", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpperCase(c.input).View(), c.expected);
  }
}

TEST(TextHelpers, ProperCase) {
  const TextCase cases[] = {
      {"two words", "JOHN DOE", "John Doe"},
      {"lower case in", "john doe", "John Doe"},
      // The second blank follows a blank, so it starts no word.
      {"two inner blanks", "JOHN  DOE", "John  doe"},
      {"three inner blanks", "A   B", "A   B"},
      {"hyphen and apostrophe", "mary-ann o'neil", "Mary-ann O'neil"},
      {"one leading blank", " john doe", " john Doe"},
      {"two leading blanks", "  john", "  John"},
      {"trailing blank", "AB ", "Ab "},
      {"accented first letter", "\x90MILE", "\x90mile"},
      {"accented small first letter", "\x82MILE", "\x82mile"},
      {"tab is no blank", "ANN\tLEE", "Ann\tlee"},
      {"digit first", "2ND USER", "2nd User"},
      {"one letter", "a", "A"},
      {"empty", "", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProperCase(c.input).View(), c.expected);
  }
}

}  // namespace
