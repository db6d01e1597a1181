// The table-driven conversions against the rule for one byte that each
// table is made from, over every byte and over runs where plain bytes and
// escapes alternate; and the page's line splitting, which takes whole runs
// of a buffer at a time, against the same bytes given in other pieces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/cp437.h"
#include "view/web_page.h"

namespace {

void Utf8Rule(std::string& out, unsigned char b) {
  AppendUtf8(out, Cp437ToUnicode(b));
}

void HtmlRule(std::string& out, unsigned char b) {
  switch (b) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&#39;";
      return;
    default:
      Utf8Rule(out, b);
  }
}

// Escapes of every length a table takes, none at all included.
void MixedRule(std::string& out, unsigned char b) {
  if (b == 'x') return;
  if (b == '~') {
    out += "<twelvebyte>";
    return;
  }
  if (b % 7 == 0) {
    out += "\\";
    out += static_cast<char>(b);
    return;
  }
  Utf8Rule(out, b);
}

std::string ByRule(Cp437Table::ByteRule rule, std::string_view text) {
  std::string out;
  for (char c : text) rule(out, static_cast<unsigned char>(c));
  return out;
}

// Every byte once, then runs that switch between bytes that stand for
// themselves and bytes that do not, at every length up to a few hundred.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  texts.push_back(all);
  texts.push_back({});
  std::mt19937 random(437);
  const std::string_view heavy = "&<>\"'x~\\\x00\x01\xB3\xCD\xFF\x7F";
  for (int length = 1; length < 300; length += 7) {
    std::string text;
    for (int i = 0; i < length; ++i) {
      const unsigned pick = random() % 4;
      if (pick == 0) {
        text += heavy[random() % heavy.size()];
      } else if (pick == 1) {
        text += static_cast<char>(random() % 256);
      } else {
        text += static_cast<char>('a' + random() % 26);
      }
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(Cp437Table, MakesEachByteAsItsRuleDoesAloneAndInRuns) {
  const Cp437Table::ByteRule rules[] = {Utf8Rule, HtmlRule, MixedRule};
  for (Cp437Table::ByteRule rule : rules) {
    const Cp437Table table(rule);
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(b);
      const std::string one(1, static_cast<char>(b));
      EXPECT_EQ(table.Of(static_cast<unsigned char>(b)), ByRule(rule, one));
    }
    for (const std::string& text : Texts()) {
      SCOPED_TRACE(text.size());
      const std::string expected = ByRule(rule, text);
      std::string appended = "before:";
      table.Append(appended, text);
      EXPECT_EQ(appended, "before:" + expected);
      std::string room(text.size() * Cp437Table::kMostBytes + 4, '\0');
      char* end = table.Put(room.data(), text);
      EXPECT_EQ(std::string_view(room.data(), end - room.data()), expected);
    }
  }
}

TEST(Cp437Table, ConvertsListingTextAsTheOneByteRules) {
  for (const std::string& text : Texts()) {
    SCOPED_TRACE(text.size());
    std::string utf8, html;
    AppendCp437AsUtf8(utf8, text);
    AppendCp437AsHtml(html, text);
    EXPECT_EQ(utf8, ByRule(Utf8Rule, text));
    EXPECT_EQ(html, ByRule(HtmlRule, text));
  }
}

// The page's lines, between the newline after <pre> and the tail.
std::string PageLines(const std::vector<std::string_view>& pieces) {
  HtmlPageFilter filter(ViewerPageHead("PAGE.HTM"));
  std::string page;
  for (std::string_view piece : pieces) filter.Convert(piece, page);
  filter.Finish(page);
  const std::size_t start = page.find("<pre>\n");
  EXPECT_NE(start, std::string::npos);
  EXPECT_TRUE(page.ends_with(kHtmlTail));
  return page.substr(start + 6, page.size() - start - 6 - kHtmlTail.size());
}

TEST(HtmlPageFilter, SplitsLinesAlikeWhereverTheWritersBuffersEnd) {
  // A CR LF, a lone CR, a line cut at 255, a lone LF kept as text, an
  // empty line, a colour code, and nothing after the Ctrl-Z.
  const std::string listing =
      "A&B\r\nC\r" + std::string(300, 'x') + "\r\n\nD\r\r\n@1F@E\x1A" + "F\r\n";
  const std::string expected = "A&amp;B\nC\n" + std::string(255, 'x') +
                               "\n\xE2\x97\x99"
                               "D\n\n<span class=\"f15 b1\">E</span>\n";
  EXPECT_EQ(PageLines({listing}), expected);
  for (std::size_t cut = 0; cut <= listing.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string_view all = listing;
    EXPECT_EQ(PageLines({all.substr(0, cut), all.substr(cut)}), expected);
  }
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    bytes.push_back(std::string_view(listing).substr(i, 1));
  }
  EXPECT_EQ(PageLines(bytes), expected);
}

}  // namespace
