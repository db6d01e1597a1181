// The web page's own parts: its anchors, its head, and the filter that
// makes a listing's bytes into the page with an anchor on each area and
// file line.
#include "view/web_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_page_head.h"
#include "test_files.h"
#include "view/web_anchors.h"

namespace {

TEST(WebAnchors, SlugKeepsLowerCaseLettersDigitsDotsAndUnderscores) {
  const struct {
    const char* name;
    std::string bytes;
    const char* slug;
  } cases[] = {
      {"file name", "ARJ275.ZIP", "arj275.zip"},
      {"markup", "Utilities & <Tools>", "utilities-tools"},
      {"run of others as one dash", "a - b--c\t\"'#%?/d", "a-b-c-d"},
      {"no dash at either end", "  -- Games! --", "games"},
      {"kept as they are", "x_y.z", "x_y.z"},
      {"CP437", "M\x81sic \x8F" "lesund", "m-sic-lesund"},
      {"UTF-8", "M\xC3\xBCsic", "m-sic"},
      {"NUL and control bytes", std::string("a\0b\x01\x1A" "c", 6), "a-b-c"},
      {"nothing kept", "*** <&> ***", "_"},
      {"empty", "", "_"},
      {"file name's blanks", "DOOM.ZIP    ", "doom.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnchorSlug(c.bytes), c.slug);
  }
}

TEST(WebAnchors, RepeatTakesTheFirstNumberNotYetHandedOut) {
  WebAnchors anchors;
  const struct {
    bool area;
    const char* name;
    const char* anchor;
  } steps[] = {
      {true, "Games", "area-games"},
      {false, "DOOM.ZIP", "file-games--doom.zip"},
      {false, "DOOM.ZIP", "file-games--doom.zip-2"},
      {false, "doom.zip", "file-games--doom.zip-3"},
      // A name of its own that a number took already goes on counting.
      {false, "DOOM.ZIP 2", "file-games--doom.zip-2-2"},
      // The area again: its files are its own, under its own anchor.
      {true, "GAMES", "area-games-2"},
      {false, "DOOM.ZIP", "file-games-2--doom.zip"},
      {true, "Games 2", "area-games-2-2"},
      {false, "DOOM.ZIP", "file-games-2-2--doom.zip"},
      {false, "DOOM.ZIP", "file-games-2-2--doom.zip-2"},
      // A file and an area never meet: "--" is in no slug.
      {true, "file games", "area-file-games"},
      {true, "***", "area-_"},
      {false, "<&>", "file-_--_"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.area ? anchors.Area(step.name) : anchors.File(step.name),
              step.anchor);
  }
}

TEST(WebPage, ViewerTitleIsTheListingsOwnName) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"new.txt", "new.txt"},
      {"www/files/new.txt", "new.txt"},
      {"/var/www/new.txt", "new.txt"},
#ifdef _WIN32
      {"C:\\WEB\\www\\abs.html", "abs.html"},
      {"C:abs.html", "abs.html"},
      {"\\\\server\\share\\www/mixed.txt", "mixed.txt"},
#else
      // A backslash is a byte of a name here.
      {"www/C:\\WEB\\abs.html", "C:\\WEB\\abs.html"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ViewerPageHead(c.path).title, c.title);
    EXPECT_TRUE(ViewerPageHead(c.path).alternates.empty());
  }
}

TEST(WebPage, FileNameAsHrefEncodesEveryByteButTheUnreserved) {
  const struct {
    std::string name;
    const char* href;
  } cases[] = {
      {"new.xml", "new.xml"},
      {"Az09-._~", "Az09-._~"},
      {"a b#c?d", "a%20b%23c%3Fd"},
      {"100%.json", "100%25.json"},
      {"a:b&c\"'<>", "a%3Ab%26c%22%27%3C%3E"},
      {"M\xC3\xBCsic", "M%C3%BCsic"},
      {"\x81\xFF", "%81%FF"},
      {std::string("\0/\\", 3), "%00%2F%5C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.href);
    EXPECT_EQ(FileNameAsHref(c.name), c.href);
  }
}

std::string ExpectedHead(const std::string& title,
                         const std::vector<std::string>& links) {
  return ExpectedPageHead(title, links);
}

const std::string kTail = "</pre>\n</body>\n</html>\n";

TEST(WebPage, HeadHasTheViewportTitleAndLinks) {
  std::string out;
  AppendHtmlHead({.title = "New files on A&B <\x8F" "lesund>",
                  .alternates = {{"application/atom+xml", "new.xml"},
                                 {"application/json", "a%26b.json"}}},
                 out);
  EXPECT_TRUE(SameBytes(
      ExpectedHead(
          "New files on A&amp;B &lt;\xC3\x85lesund&gt;",
          {"<link rel=\"alternate\" type=\"application/atom+xml\" "
           "href=\"new.xml\">",
           "<link rel=\"alternate\" type=\"application/json\" "
           "href=\"a%26b.json\">"}),
      out));
}

// A listing given to the filter as a writer gives it: a byte at a time,
// then whole, with its places told before their bytes.
struct Told {
  enum Kind { kBanner, kArea, kFile } kind;
  std::string name;
};

std::string Filtered(const std::vector<std::pair<std::string, Told>>& lines,
                     std::size_t piece) {
  HtmlPageFilter page({.title = "T", .alternates = {}});
  std::string listing;
  for (const auto& [line, told] : lines) {
    switch (told.kind) {
      case Told::kBanner: break;
      case Told::kArea: page.AreaLine(listing.size(), told.name); break;
      case Told::kFile: page.FileLine(listing.size(), told.name); break;
    }
    listing += line + "\r\n";
    if (told.kind == Told::kBanner && told.name == "end") {
      page.BannerEnds(listing.size());
    }
  }
  std::string out;
  for (std::size_t at = 0; at < listing.size(); at += piece) {
    page.Convert(std::string_view(listing).substr(at, piece), out);
  }
  page.Finish(out);
  return out;
}

TEST(HtmlPageFilter, AnchorsWrapTheLinesOfAreasAndFiles) {
  const Told none{Told::kBanner, ""};
  const std::vector<std::pair<std::string, Told>> lines = {
      {"\xC9\xCD\xBB", {Told::kBanner, "end"}},
      {"Header & <b>", none},
      {"", none},
      {"@0E@Games@07@", {Told::kArea, "Games"}},
      {"", none},
      {"DOOM.ZIP 2M <1>", {Told::kFile, "DOOM.ZIP    "}},
      {"DOOM.ZIP 3M", {Told::kFile, "DOOM.ZIP"}},
      {"Total", none},
  };
  const std::string expected =
      ExpectedHead("T", {}) +
      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n"
      "Header &amp; &lt;b&gt;\n\n"
      "<span id=\"area-games\"><span class=\"f14\">Games</span></span>\n\n"
      "<span id=\"file-games--doom.zip\">DOOM.ZIP 2M &lt;1&gt;</span>\n"
      "<span id=\"file-games--doom.zip-2\">DOOM.ZIP 3M</span>\n"
      "Total\n" + kTail;
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
    SCOPED_TRACE(piece);
    EXPECT_TRUE(SameBytes(expected, Filtered(lines, piece)));
  }
}

TEST(HtmlPageFilter, ListingWithoutFilesIsTheBannerAndOneLine) {
  const Told none{Told::kBanner, ""};
  const std::vector<std::pair<std::string, Told>> lines = {
      {"", none},
      {"@0D@\xC9\xCD\xBB", {Told::kBanner, "end"}},
      {"Header", none},
      {"@0E@Games@07@", {Told::kArea, "Games"}},
      {"Written by qxlst", none},
  };
  const std::string expected =
      ExpectedHead("T", {}) +
      "\n<span class=\"f13\">\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97</span>\n"
      "No new files tonight.\n" + kTail;
  for (std::size_t piece : {std::size_t{1}, std::size_t{1000}}) {
    SCOPED_TRACE(piece);
    EXPECT_TRUE(SameBytes(expected, Filtered(lines, piece)));
  }
  // Without being told of a banner (the viewer's page) the listing stays.
  HtmlPageFilter page({.title = "T", .alternates = {}});
  std::string out;
  page.Convert("a\r\nb", out);
  page.Finish(out);
  EXPECT_TRUE(SameBytes(ExpectedHead("T", {}) + "a\nb\n" + kTail, out));
}

}  // namespace
