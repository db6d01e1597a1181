// The escapes of the web site's data formats, one character at a time:
// among them the JSON escapes that no CP437 field reaches, which a text
// already in Unicode would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/data_feeds.h"

namespace {

struct EscapeCase {
  char32_t c;
  std::string json;
  std::string xml;
};

TEST(FeedEscape, EscapesWhatEachFormatReservesAndNothingElse) {
  const EscapeCase cases[] = {
      {U'"', "\\\"", "&quot;"},
      {U'\\', "\\\\", "\\"},
      {U'&', "&", "&amp;"},
      {U'<', "<", "&lt;"},
      {U'>', ">", "&gt;"},
      {U'\'', "'", "'"},
      {U'/', "/", "/"},
      {U'a', "a", "a"},
      {U' ', " ", " "},
      {0x7F, "\x7F", "\x7F"},
      {U'\u00FC', "\xC3\xBC", "\xC3\xBC"},
      {U'\u263A', "\xE2\x98\xBA", "\xE2\x98\xBA"},
      {U'\U0001F600', "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    std::string json = "[", xml = "[";
    AppendEscaped(json, c.c, Escape::kJson);
    AppendEscaped(xml, c.c, Escape::kXml);
    EXPECT_EQ(json, "[" + c.json);
    EXPECT_EQ(xml, "[" + c.xml);
  }
}

// Below U+0020 JSON has no raw character: each is \u00 and two lower-case
// hexadecimal digits, high then low.
TEST(FeedEscape, JsonWritesEveryControlCharacterAsItsCodePoint) {
  const std::string hex = "0123456789abcdef";
  for (char32_t c = 0; c < 0x20; ++c) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    std::string json;
    AppendEscaped(json, c, Escape::kJson);
    EXPECT_EQ(json, std::string("\\u00") + hex[c / 16] + hex[c % 16]);
  }
  std::string text;
  for (char32_t c : {U'\0', U'\t', U'\n', U'\x1B', U'\x1F'}) {
    AppendEscaped(text, c, Escape::kJson);
  }
  EXPECT_EQ(text, "\\u0000\\u0009\\u000a\\u001b\\u001f");
}

// A field's control bytes are CP437's glyphs, so they reach the escape
// as characters that need none.
TEST(FeedEscape, FieldsControlBytesAreGlyphs) {
  std::vector<ListingRun> runs;
  std::string json, xml;
  AppendFieldText(json, "  \x01\x1F\\\"@0E@<\x7F  ", Escape::kJson, runs);
  AppendFieldText(xml, "  \x01\x1F\\\"@0E@<\x7F  ", Escape::kXml, runs);
  EXPECT_EQ(json, "\xE2\x98\xBA\xE2\x96\xBC\\\\\\\"<\xE2\x8C\x82");
  EXPECT_EQ(xml, "\xE2\x98\xBA\xE2\x96\xBC\\&quot;&lt;\xE2\x8C\x82");
}

}  // namespace
