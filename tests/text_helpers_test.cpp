#include "support/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The rule itself, one character at a time: a word starts at the first
// place and after a blank that does not itself stand where a word starts;
// its first letter goes to upper case, every other letter to lower case.
std::string ProperCaseByTheRule(std::string_view text) {
  std::string out;
  bool wordStart = true;
  for (char c : text) {
    if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!wordStart && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    out += c;
    wordStart = c == ' ' && !wordStart;
  }
  return out;
}

// Every name of up to nine characters over a blank, letters and a
// non-letter; every one of up to four over letters of both cases at the
// ends of the alphabet and bytes next to them; then longer ones on both
// sides of 32 characters.
TEST(TextHelpers, ProperCaseOfEveryShortNameFollowsTheRule) {
  auto everyName = [](const std::string& alphabet, std::size_t longest) {
    for (std::size_t length = 0; length <= longest; ++length) {
      std::vector<std::size_t> digits(length, 0);
      for (;;) {
        std::string name;
        for (std::size_t d : digits) name += alphabet[d];
        ASSERT_EQ(ProperCase(name).View(), ProperCaseByTheRule(name)) << name;
        std::size_t i = 0;
        while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
        if (i == length) break;
      }
    }
  };
  everyName(" aZ-", 9);
  const std::string alphabet = " azAZ@[`{\x82";
  everyName(alphabet, 4);
  std::uint32_t seed = 12345;
  for (std::size_t length = 10; length <= 40; ++length) {
    for (int round = 0; round < 200; ++round) {
      std::string name;
      for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        name += alphabet[(seed >> 16) % alphabet.size()];
      }
      ASSERT_EQ(ProperCase(name).View(), ProperCaseByTheRule(name)) << name;
    }
  }
}

}  // namespace
