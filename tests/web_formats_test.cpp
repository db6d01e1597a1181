// The board's web site from the nightly run: "/HTML" (the listing as the
// viewer's page of it), "/JSON" and "/ATOM" (the night's files as data),
// their refusals, and the clients that read them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "expected_page_head.h"
#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::AreaStart;
using fixture::Blanks;
using fixture::DatedEntry;
using fixture::Entry;
using fixture::Join;
using fixture::Lines;
using fixture::Preamble;

// 2026-12-24 06:30:00 UTC: the run's time, so that a night's files are
// known to the byte.
const std::string kRunTime = "SOURCE_DATE_EPOCH=1798093800";
const std::string kRunTimeText = "2026-12-24T06:30:00Z";

// Three areas: one with markup in its name, a repeated name on one day, an
// old board's date, the operator's own file and colour codes; a hidden
// one; one in CP437 with a file that has no date, a negative size and no
// uploader, and one whose name, description and uploader hold what the
// formats escape. Its description's first eight bytes need no escape but
// the backslashes, for the JSON writer's eight-byte steps.
std::string BoardList() {
  return Crlf(Join({
      Preamble(),
      AreaStart("Utilities & <Tools>"),
      DatedEntry("ARJ275.ZIP", "312,874", "2026-12-15",
                 "ARJ archiver \"v2.75\"", "KARI NORDMANN", "with docs"),
      DatedEntry("OWN.ZIP", "900", "2026-12-16", "The sysop's own",
                 "LARS TVEDT"),
      DatedEntry("OLD.ZIP", "2,048", "12-15-96", "@0E@Yellow@07@ and plain",
                 "OLE BRUM"),
      DatedEntry("ARJ275.ZIP", "45,000", "2026-12-15", "Second upload",
                 "OLE BRUM"),
      AreaStart("Sysop only"),
      DatedEntry("SECRET.ZIP", "1,000", "2026-12-17", "Hidden", "LARS TVEDT"),
      AreaStart("M\x81sic"),
      DatedEntry("NODATE.TXT", "-5", "unknown", "\x01 smile", ""),
      DatedEntry("A\\\"<&>\x03.ZIP", "700", "2026-12-18",
                 "C:\\DOS\\ \"quoted\" \x04 <&>", "BOB \"B\\S\" <&> \x06"),
  }));
}

Lines Header(bool withSite = true) {
  Lines header = {"SYSOP=Lars Tvedt", "BBS=Nordlys & <Friends> BBS",
                  "INPUT=UPLOADS.LST", "HIDE=Sysop*"};
  if (withSite) header.push_back("URL=https://BBS.Example.org:8443/files");
  return header;
}

RunResult RunBoard(const ScratchDir& dir, const std::string& list,
                   const Lines& jobs, bool withSite = true,
                   const std::string& time = kRunTime) {
  WriteFile(dir / "QXLST.CFG", Crlf(Join({Header(withSite), jobs})));
  WriteFile(dir / "UPLOADS.LST", list);
  return RunQxlst(dir.path(), {}, {time});
}

std::string JsonFile(std::string_view name, std::string_view bytes,
                     std::string_view size, std::string_view sizeText,
                     std::string_view date,
                     std::string_view description, std::string_view uploader,
                     bool credited) {
  return "        {\n          \"name\": \"" + std::string(name) +
         "\",\n          \"bytes\": " + std::string(bytes) +
         ",\n          \"size\": \"" + std::string(size) +
         "\",\n          \"sizeText\": \"" + std::string(sizeText) +
         "\",\n          \"date\": " + std::string(date) +
         ",\n          \"description\": \"" + std::string(description) +
         "\",\n          \"uploader\": \"" + std::string(uploader) +
         "\",\n          \"credited\": " + (credited ? "true" : "false") +
         "\n        }";
}

std::string Totals(std::string_view indent, std::string_view files,
                   std::string_view bytes) {
  return "\"totals\": {\n" + std::string(indent) + "  \"files\": " +
         std::string(files) + ",\n" + std::string(indent) + "  \"bytes\": " +
         std::string(bytes) + "\n" + std::string(indent) + "}";
}

const std::string kPageTitle = "New files on Nordlys &amp; &lt;Friends&gt; BBS";

const std::string kJsonHead =
    "{\n  \"board\": \"Nordlys & <Friends> BBS\",\n  \"sysop\": \"Lars "
    "Tvedt\",\n  \"generated\": \"" + kRunTimeText + "\",\n  \"areas\": [";

// The page's head, the board's name as its title unless told otherwise.
std::string PageHead(const std::string& title = kPageTitle,
                     const Lines& links = {}) {
  return ExpectedPageHead(title, links);
}

std::string Link(std::string_view type, std::string_view href) {
  return "<link rel=\"alternate\" type=\"" + std::string(type) + "\" href=\"" +
         std::string(href) + "\">";
}

const std::string kPageTail = "</pre>\n</body>\n</html>\n";

// A plain listing's lines as the page's text: the banner's CP437 frame as
// Unicode, the apostrophe escaped.
std::string PlainLinesAsHtml(const Lines& lines) {
  const std::pair<char, const char*> glyphs[] = {
      {'\xC9', "\xE2\x95\x94"}, {'\xCD', "\xE2\x95\x90"},
      {'\xBB', "\xE2\x95\x97"}, {'\xBA', "\xE2\x95\x91"},
      {'\xC8', "\xE2\x95\x9A"}, {'\xD1', "\xE2\x95\xA4"},
      {'\xBC', "\xE2\x95\x9D"}, {'\xB3', "\xE2\x94\x82"},
      {'\xC0', "\xE2\x94\x94"}, {'\xC4', "\xE2\x94\x80"},
      {'\xD9', "\xE2\x94\x98"}, {'\'', "&#39;"}};
  std::string html;
  for (const std::string& line : lines) {
    for (char c : line) {
      const char* glyph = nullptr;
      for (const auto& [byte, text] : glyphs) {
        if (c == byte) glyph = text;
      }
      if (glyph) {
        html += glyph;
      } else {
        html += c;
      }
    }
    html += '\n';
  }
  return html;
}

// Each value that opening begins, up to its closing quote, in text's order.
std::vector<std::string> QuotedAfter(const std::string& text,
                                     std::string_view opening) {
  std::vector<std::string> values;
  for (std::size_t at = text.find(opening); at != std::string::npos;
       at = text.find(opening, at + 1)) {
    const std::size_t start = at + opening.size();
    values.push_back(text.substr(start, text.find('"', start) - start));
  }
  return values;
}

// The anchors of a page, in its order.
std::vector<std::string> AnchorsOf(const std::string& page) {
  return QuotedAfter(page, "<span id=\"");
}

// A page's lines with their anchors taken off, for the viewer's page.
std::string WithoutAnchors(const std::string& page) {
  std::string plain;
  for (const std::string& line : SplitLines(page)) {
    if (line.rfind("<span id=\"", 0) == 0 && line.ends_with("</span>")) {
      plain += line.substr(line.find('>') + 1,
                           line.size() - line.find('>') - 1 - 7);
    } else {
      plain += line;
    }
    plain += '\n';
  }
  return plain;
}

TEST(WebFormats, JsonHoldsTheNightsFilesAreaByArea) {
  ScratchDir dir;
  // Options that only a listing has change nothing, and a header file that
  // does not exist is never opened.
  RunResult run = RunBoard(
      dir, BoardList(),
      {"FILE=NEW.JSN /JSON",
       "FILE=ALL.JSN /COLOUR /ACK /TOTALS /MESS /HEAD=NONE.ANS /JSON"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string expected =
      kJsonHead +
      "\n    {\n      \"name\": \"Utilities & <Tools>\",\n      \"files\": [\n" +
      JsonFile("ARJ275.ZIP", "312874", "312k", "312 KB", "\"2026-12-15\"",
               "ARJ archiver \\\"v2.75\\\" with docs", "KARI NORDMANN", true) +
      ",\n" +
      JsonFile("OWN.ZIP", "900", "900b", "900 B", "\"2026-12-16\"", "The sysop's own",
               "LARS TVEDT", false) +
      ",\n" +
      JsonFile("OLD.ZIP", "2048", "2k", "2.0 KB", "\"1996-12-15\"", "Yellow and plain",
               "OLE BRUM", true) +
      ",\n" +
      JsonFile("ARJ275.ZIP", "45000", "45k", "45 KB", "\"2026-12-15\"",
               "Second upload", "OLE BRUM", true) +
      "\n      ],\n      " + Totals("      ", "4", "360822") +
      "\n    },\n    {\n      \"name\": \"M\xC3\xBCsic\",\n      \"files\": "
      "[\n" +
      // A negative size counts as no bytes, as the totals count it.
      JsonFile("NODATE.TXT", "0", "-5b", "0 B", "null", "\xE2\x98\xBA smile", "",
               true) +
      ",\n" +
      // Control bytes are CP437's glyphs before they could need an escape.
      JsonFile(R"(A\\\"<&>)" "\xE2\x99\xA5.ZIP", "700", "700b", "700 B",
               "\"2026-12-18\"", R"(C:\\DOS\\ \"quoted\" )" "\xE2\x99\xA6 <&>",
               R"(BOB \"B\\S\" <&> )" "\xE2\x99\xA0", true) +
      "\n      ],\n      " + Totals("      ", "2", "700") +
      "\n    }\n  ],\n  " + Totals("  ", "6", "361522") + "\n}\n";
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "NEW.JSN")));
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "ALL.JSN")));
}

TEST(WebFormats, AtomFeedHasAnEntryPerFile) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "web"));
  RunResult run = RunBoard(dir, BoardList(), {"FILE=web/NEWS.XML /ATOM"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string site = "https://BBS.Example.org:8443/files/";
  const std::string tag = "tag:bbs.example.org,2000:";
  const std::string tools = "Utilities%20%26%20%3CTools%3E";
  // A first night: every entry is published and updated now.
  auto entry = [&](std::string_view title, std::string_view id,
                   std::string_view summary, std::string_view author,
                   std::string_view category) {
    std::string text =
        "  <entry>\n    <title>" + std::string(title) + "</title>\n    <id>" +
        tag + std::string(id) + "</id>\n    <link rel=\"alternate\" href=\"" +
        site + "\"/>\n    <published>" + kRunTimeText +
        "</published>\n    <updated>" + kRunTimeText +
        "</updated>\n    <summary>" + std::string(summary) + "</summary>\n";
    if (!author.empty()) {
      text += "    <author>\n      <name>" + std::string(author) +
              "</name>\n    </author>\n";
    }
    return text + "    <category term=\"" + std::string(category) +
           "\"/>\n  </entry>\n";
  };
  const std::string toolsTerm = "Utilities &amp; &lt;Tools&gt;";
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
      "  <title>New files on Nordlys &amp; &lt;Friends&gt; BBS</title>\n"
      // Without a page in its folder the feed leads to the folder.
      "  <id>" +
      site +
      "NEWS.XML</id>\n"
      "  <link rel=\"self\" href=\"" +
      site +
      "NEWS.XML\"/>\n"
      "  <link rel=\"alternate\" href=\"" +
      site +
      "\"/>\n"
      "  <updated>" +
      kRunTimeText +
      "</updated>\n"
      "  <author>\n    <name>Lars Tvedt</name>\n  </author>\n"
      "  <generator>qxlst</generator>\n" +
      // Newest first: the undated file counts as tonight's, and its id has
      // tonight's date.
      entry("NODATE.TXT (0 B)", "undated-2026-12-24/M%C3%BCsic/NODATE.TXT",
            "\xE2\x98\xBA smile", "", "M\xC3\xBCsic") +
      entry("A\\&quot;&lt;&amp;&gt;\xE2\x99\xA5.ZIP (700 B)",
            "2026-12-18/M%C3%BCsic/A%5C%22%3C%26%3E%E2%99%A5.ZIP",
            "C:\\DOS\\ &quot;quoted&quot; \xE2\x99\xA6 &lt;&amp;&gt;",
            "Bob &quot;b\\s&quot; &lt;&amp;&gt; \xE2\x99\xA0", "M\xC3\xBCsic") +
      // The operator's own file has the feed's author, him.
      entry("OWN.ZIP (900 B)", "2026-12-16/" + tools + "/OWN.ZIP",
            "The sysop's own", "", toolsTerm) +
      entry("ARJ275.ZIP (312 KB)", "2026-12-15/" + tools + "/ARJ275.ZIP",
            "ARJ archiver &quot;v2.75&quot; with docs", "Kari Nordmann",
            toolsTerm) +
      entry("ARJ275.ZIP (45 KB)", "2026-12-15/" + tools + "/ARJ275.ZIP/2",
            "Second upload", "Ole Brum", toolsTerm) +
      entry("OLD.ZIP (2.0 KB)", "1996-12-15/" + tools + "/OLD.ZIP",
            "Yellow and plain", "Ole Brum", toolsTerm) +
      "</feed>\n";
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "web/NEWS.XML")));
}

// The ids of a feed's entries, in order.
std::vector<std::string> EntryIds(const std::string& feed) {
  std::vector<std::string> ids;
  const std::string open = "<id>tag:", close = "</id>";
  for (std::size_t at = feed.find(open); at != std::string::npos;
       at = feed.find(open, at + 1)) {
    std::size_t end = feed.find(close, at);
    ids.push_back(feed.substr(at + 4, end - at - 4));
  }
  return ids;
}

TEST(WebFormats, FeedKeepsItsIdsFromNightToNight) {
  auto list = [](bool withNewFile) {
    Lines lines = Join({Preamble(), AreaStart("Games"),
                        DatedEntry("DOOM.ZIP", "2,000,000", "2026-12-19",
                                   "Doom", "OLE BRUM"),
                        DatedEntry("DOOM.ZIP", "2,100,000", "2026-12-19",
                                   "Doom again", "KARI NORDMANN")});
    if (withNewFile) {
      lines = Join({lines, DatedEntry("QUAKE.ZIP", "9,000", "12-20-26",
                                      "Quake", "OLE BRUM")});
    }
    return Crlf(lines);
  };
  ScratchDir dir;
  ASSERT_EQ(RunBoard(dir, list(false), {"FILE=NEWS.XML /ATOM"}).status, 0);
  std::string night1 = ReadFile(dir / "NEWS.XML");
  EXPECT_NE(
      night1.find("  <updated>" + kRunTimeText + "</updated>\n  <author>"),
      std::string::npos);
  ASSERT_EQ(RunBoard(dir, list(true), {"FILE=NEWS.XML /ATOM"}, true,
                     "SOURCE_DATE_EPOCH=1798180200")
                .status,
            0);
  std::string night2 = ReadFile(dir / "NEWS.XML");
  // A new entry: the feed's time is the night's.
  EXPECT_NE(
      night2.find("  <updated>2026-12-25T06:30:00Z</updated>\n  <author>"),
      std::string::npos);
  EXPECT_EQ(EntryIds(night1),
            (std::vector<std::string>{"tag:bbs.example.org,2000:2026-12-19/Games/DOOM.ZIP",
                                      "tag:bbs.example.org,2000:2026-12-19/Games/DOOM.ZIP/2"}));
  EXPECT_EQ(EntryIds(night2),
            (std::vector<std::string>{
                "tag:bbs.example.org,2000:2026-12-20/Games/QUAKE.ZIP",
                "tag:bbs.example.org,2000:2026-12-19/Games/DOOM.ZIP",
                "tag:bbs.example.org,2000:2026-12-19/Games/DOOM.ZIP/2"}));
}

// An entry that an older qxlst kept has no bytes: its title keeps the
// listing's column until its file is listed again, and nothing of it counts
// as changed.
TEST(WebFormats, EntriesKeptWithoutBytesKeepTheirColumnInTheTitle) {
  auto list = [](bool withDoom) {
    Lines lines = Join({Preamble(), AreaStart("Games")});
    if (withDoom) {
      lines = Join({lines, DatedEntry("DOOM.ZIP", "2,000,000", "2026-12-19",
                                      "Doom", "OLE BRUM")});
    }
    return Crlf(Join({lines, DatedEntry("QUAKE.ZIP", "9,000", "2026-12-20",
                                        "Quake", "OLE BRUM")}));
  };
  ScratchDir dir;
  ASSERT_EQ(RunBoard(dir, list(true), {"FILE=NEWS.XML /ATOM"}).status, 0);
  // The state as the older qxlst wrote it: each entry's last field gone.
  std::string state;
  for (const std::string& line : SplitLines(ReadFile(dir / ".qxlst.state"))) {
    state += (line.starts_with("entry ") ? line.substr(0, line.rfind(' '))
                                         : line) + "\n";
  }
  WriteFile(dir / ".qxlst.state", state);
  ASSERT_EQ(RunBoard(dir, list(false), {"FILE=NEWS.XML /ATOM"}, true,
                     "SOURCE_DATE_EPOCH=1798180200")
                .status,
            0);
  const std::string feed = ReadFile(dir / "NEWS.XML");
  EXPECT_NE(feed.find("<title>QUAKE.ZIP (9.0 KB)</title>"), std::string::npos)
      << feed;
  EXPECT_NE(feed.find("<title>DOOM.ZIP (2M)</title>"), std::string::npos)
      << feed;
  // Neither entry changed: the feed keeps its first night's time.
  EXPECT_EQ(feed.find("2026-12-25T06:30:00Z"), std::string::npos) << feed;
}

TEST(WebFormats, NightWithoutFilesWritesThePageAndKeepsTheData) {
  ScratchDir dir;
  const std::string empty =
      Crlf(Join({Preamble(), AreaStart("Games"), AreaStart("Sysop only")}));
  WriteFile(dir / "HEAD.ANS", Crlf({"The board's own header"}));
  WriteFile(dir / "NEW.HTM", "yesterday's page");
  WriteFile(dir / "ANSI.HTM", "yesterday's page");
  WriteFile(dir / "NEW.TXT", "yesterday's listing");
  WriteFile(dir / "NEW.JSN", "yesterday's data");
  RunResult run = RunBoard(
      dir, empty,
      {"FILE=NEW.HTM /ACK /TOTALS /HEAD=HEAD.ANS /HTML",
       "FILE=ANSI.HTM /COLOUR /HTML", "FILE=NEW.TXT /TOTALS",
       "FILE=NEW.JSN /JSON", "FILE=NEW.XML /ATOM"});
  ASSERT_EQ(run.status, 0) << run.output;
  // The banner and the one line, in the head of every night; the board's
  // header, the area and the credit line stay out.
  EXPECT_TRUE(SameBytes(
      PageHead(kPageTitle, {Link("application/json", "NEW.JSN"),
                            Link("application/atom+xml", "NEW.XML")}) +
          PlainLinesAsHtml(fixture::PlainBanner()) +
          "No new files tonight.\n" + kPageTail,
      ReadFile(dir / "NEW.HTM")));
  EXPECT_TRUE(ReadFile(dir / "ANSI.HTM")
                  .ends_with("</span>\nNo new files tonight.\n" + kPageTail));
  // A listing keeps its rule: none on such a night.
  EXPECT_FALSE(FileExists(dir / "NEW.TXT"));
  EXPECT_TRUE(SameBytes(kJsonHead + "\n    {\n      \"name\": \"Games\",\n"
                                    "      \"files\": [],\n      " +
                            Totals("      ", "0", "0") + "\n    }\n  ],\n  " +
                            Totals("  ", "0", "0") + "\n}\n",
                        ReadFile(dir / "NEW.JSN")));
  const std::string feed = ReadFile(dir / "NEW.XML");
  EXPECT_NE(feed.find("  <updated>" + kRunTimeText + "</updated>\n"),
            std::string::npos);
  EXPECT_EQ(feed.find("<entry>"), std::string::npos);
  EXPECT_TRUE(feed.ends_with("  <generator>qxlst</generator>\n</feed>\n"));

  // A list without any area at all.
  RunResult bare = RunBoard(dir, Crlf(Preamble()), {"FILE=NEW.JSN /JSON"});
  ASSERT_EQ(bare.status, 0) << bare.output;
  EXPECT_TRUE(SameBytes(kJsonHead + "],\n  " + Totals("  ", "0", "0") + "\n}\n",
                        ReadFile(dir / "NEW.JSN")));
}

// The styles and their options, each as a page and as the listing that
// the viewer then turns into a page: the two must be the same bytes.
TEST(WebFormats, PageIsTheViewersPageOfTheListing) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "page"));
  ASSERT_TRUE(MakeDirectory(dir / "text"));
  // Header lines past 255 characters, markup and a lone LF, which the
  // listing keeps inside its line.
  WriteFile(dir / "HEAD.ANS",
            Crlf({"@0E@Welcome to <b>Nordlys</b> & friends@07@",
                  std::string(300, 'x'), "line with a lone \n LF"}));
  WriteFile(dir / "FOOT.ANS", "last line without its end");
  const std::vector<std::string> options = {
      "", "/ACK", "/TOTALS", "/ACK /TOTALS", "/MESS", "/MESS /ACK /TOTALS",
      "/COLOUR", "/COLOUR /ACK", "/COLOUR /ACK /TOTALS /ALL",
      "/COLOUR /HEAD=HEAD.ANS /FOOT=FOOT.ANS"};
  Lines jobs;
  for (std::size_t i = 0; i < options.size(); ++i) {
    std::string name = "P" + std::to_string(i) + ".HTM";
    jobs.push_back("FILE=page/" + name + " " + options[i] + " /HTML");
    jobs.push_back("FILE=text/" + name + " " + options[i]);
  }
  RunResult run = RunBoard(dir, BoardList(), jobs);
  ASSERT_EQ(run.status, 0) << run.output;
  for (std::size_t i = 0; i < options.size(); ++i) {
    SCOPED_TRACE(options[i]);
    std::string name = "P" + std::to_string(i) + ".HTM";
    RunResult view = RunQxlst(dir.path(), {"--html", "text/" + name});
    ASSERT_EQ(view.status, 0);
    const std::string page = ReadFile(dir / ("page/" + name));
    // The viewer's page is titled with the listing's name; the job's with
    // the board's, and it has its anchors.
    const std::string viewerHead = PageHead(name);
    ASSERT_TRUE(view.output.starts_with(viewerHead)) << view.output;
    ASSERT_TRUE(page.starts_with(PageHead())) << page;
    EXPECT_TRUE(SameBytes(view.output.substr(viewerHead.size()),
                          WithoutAnchors(page.substr(PageHead().size()))));
    EXPECT_EQ(AnchorsOf(page).size(), i == 8 ? 10u : 8u);  // /ALL: 3 areas, 7 files
  }
}

// A file in a CP437 area, with what an address must encode in both names.
std::string SongList() {
  return Crlf(Join(
      {Preamble(), AreaStart("M\x81sic & Co"),
       DatedEntry("\x8FR.ZIP", "1,234", "2026-12-20", "Songs", "OLE BRUM")}));
}

const std::string kSite = "https://BBS.Example.org:8443/files/";
const std::string kDownloadLine =
    "DOWNLOAD=http://192.168.1.10:8080/dl/{area}/{file}";
const std::string kSongAddress =
    "http://192.168.1.10:8080/dl/M%C3%BCsic%20%26%20Co/%C3%85R.ZIP";

std::string FeedHead(std::string_view name, std::string_view alternate,
                     std::string_view updated) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
         "  <title>New files on Nordlys &amp; &lt;Friends&gt; BBS</title>\n"
         "  <id>" +
         kSite + std::string(name) +
         "</id>\n"
         "  <link rel=\"self\" href=\"" +
         kSite + std::string(name) +
         "\"/>\n"
         "  <link rel=\"alternate\" href=\"" +
         std::string(alternate) +
         "\"/>\n"
         "  <updated>" +
         std::string(updated) +
         "</updated>\n"
         "  <author>\n    <name>Lars Tvedt</name>\n  </author>\n"
         "  <generator>qxlst</generator>\n";
}

// A feed's state as a qxlst before DOWNLOAD= kept it: an entry of
// thirteen fields, without the file's bytes, from last night.
const std::string kStateWithoutBytes =
    "qxlst board state, version 1: written by qxlst under its lock; do not "
    "edit\n"
    "feed web/NEWS.XML 1798007400\n"
    "entry 2026-12-19/Games/DOOM.ZIP 2026-12-19/Games/DOOM.ZIP 1798007400 "
    "1798007400 20810 20806 1 Games DOOM.ZIP 2M Doom OLE%20BRUM 1\n"
    "end\n";

TEST(WebFormats, DownloadLinksEachFileToItsAddress) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "web"));
  WriteFile(dir / ".qxlst.state", kStateWithoutBytes);
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({Header(),
                       {kDownloadLine, "FILE=web/NEW.JSN /JSON",
                        "FILE=web/NEWS.XML /ATOM"}})));
  WriteFile(dir / "UPLOADS.LST", SongList());
  RunResult run = RunQxlst(dir.path(), {}, {kRunTime, "TZ=UTC"});
  ASSERT_EQ(run.status, 0) << run.output;

  const std::string doom = "http://192.168.1.10:8080/dl/Games/DOOM.ZIP";
  const std::string expectedFeed =
      FeedHead("NEWS.XML", kSite, kRunTimeText) +
      "  <entry>\n    <title>\xC3\x85R.ZIP (1.2 KB)</title>\n"
      "    <id>tag:bbs.example.org,2000:2026-12-20/M%C3%BCsic%20%26%20Co/"
      "%C3%85R.ZIP</id>\n"
      "    <link rel=\"alternate\" href=\"" +
      kSongAddress +
      "\"/>\n"
      "    <link rel=\"enclosure\" href=\"" +
      kSongAddress +
      "\" length=\"1234\"/>\n"
      "    <published>" +
      kRunTimeText +
      "</published>\n"
      "    <updated>" +
      kRunTimeText +
      "</updated>\n"
      "    <summary>Songs</summary>\n"
      "    <author>\n      <name>Ole Brum</name>\n    </author>\n"
      "    <category term=\"M\xC3\xBCsic &amp; Co\"/>\n  </entry>\n"
      // Last night's entry was kept without its bytes: no length.
      "  <entry>\n    <title>DOOM.ZIP (2M)</title>\n"
      "    <id>tag:bbs.example.org,2000:2026-12-19/Games/DOOM.ZIP</id>\n"
      "    <link rel=\"alternate\" href=\"" +
      doom +
      "\"/>\n"
      "    <link rel=\"enclosure\" href=\"" +
      doom +
      "\"/>\n"
      "    <published>2026-12-23T06:30:00Z</published>\n"
      "    <updated>2026-12-23T06:30:00Z</updated>\n"
      "    <summary>Doom</summary>\n"
      "    <author>\n      <name>Ole Brum</name>\n    </author>\n"
      "    <category term=\"Games\"/>\n  </entry>\n"
      "</feed>\n";
  EXPECT_TRUE(SameBytes(expectedFeed, ReadFile(dir / "web/NEWS.XML")));

  std::string file =
      JsonFile("\xC3\x85R.ZIP", "1234", "1k", "1.2 KB", "\"2026-12-20\"",
               "Songs", "OLE BRUM", true);
  const std::string name = "\"name\": \"\xC3\x85R.ZIP\",\n";
  file.insert(file.find(name) + name.size(),
              "          \"url\": \"" + kSongAddress + "\",\n");
  EXPECT_TRUE(SameBytes(
      kJsonHead +
          "\n    {\n      \"name\": \"M\xC3\xBCsic & Co\",\n      \"files\": "
          "[\n" +
          file + "\n      ],\n      " + Totals("      ", "1", "1234") +
          "\n    }\n  ],\n  " + Totals("  ", "1", "1234") + "\n}\n",
      ReadFile(dir / "web/NEW.JSN")));

  // The state remembers the bytes for the nights after the file's.
  WriteFile(dir / "UPLOADS.LST", Crlf(Join({Preamble(), AreaStart("Games")})));
  ASSERT_EQ(RunQxlst(dir.path(), {}, {"SOURCE_DATE_EPOCH=1798180200", "TZ=UTC"})
                .status,
            0);
  EXPECT_NE(ReadFile(dir / "web/NEWS.XML")
                .find("    <link rel=\"enclosure\" href=\"" + kSongAddress +
                      "\" length=\"1234\"/>\n"),
            std::string::npos);
}

// The alternate links of a feed and of its entries.
std::vector<std::string> AlternateLinks(const std::string& feed) {
  return QuotedAfter(feed, "<link rel=\"alternate\" href=\"");
}

struct FeedLinkCase {
  const char* feed;
  const char* options;
  const char* page;  // the alternate links' address, after the site's
};

TEST(WebFormats, FeedsOfOneFolderHaveTheirOwnIdsAndLeadToTheirPage) {
  SKIP_ON_WINDOWS(
      "a name of bytes that are not UTF-8 is the ANSI code "
      "page's there");
  ScratchDir dir;
  for (const char* folder : {"web", "priv"}) {
    ASSERT_TRUE(MakeDirectory(dir / folder));
  }
  const FeedLinkCase cases[] = {
      {"web/new.xml", "", "new%2Bold.html"},
      {"web/all.xml", "/ALL", "all.html"},
      // A name as its bytes are on disk.
      {"web/\x8FR.xml", "", "new%2Bold.html"},
      // The page of its own areas, before the first public one.
      {"web/music.xml", "/AREAS=M*", "music.html"},
      {"web/tools.xml", "/AREAS=U*", "new%2Bold.html"},
      // A public feed never leads to the hidden areas' page.
      {"priv/new.xml", "", ""},
      {"priv/all.xml", "/ALL", "all.html"},
  };
  Lines jobs = {"FILE=web/new+old.html /HTML", "FILE=web/all.html /HTML /ALL",
                "FILE=priv/all.html /HTML /ALL",
                "FILE=web/music.html /HTML /AREAS=M*"};
  for (const FeedLinkCase& c : cases) {
    jobs.push_back("FILE=" + std::string(c.feed) + " /ATOM " + c.options);
  }
  // A page written after the feeds is theirs too.
  std::rotate(jobs.begin(), jobs.begin() + 1, jobs.end());
  WriteFile(dir / "QXLST.CFG", Crlf(Join({Header(), jobs})));
  WriteFile(dir / "UPLOADS.LST", BoardList());
  RunResult run = RunQxlst(dir.path(), {}, {kRunTime, "TZ=UTC"});
  ASSERT_EQ(run.status, 0) << run.output;
  std::set<std::string> ids;
  for (const FeedLinkCase& c : cases) {
    SCOPED_TRACE(c.feed);
    const std::string feed = ReadFile(dir / c.feed);
    const std::string name =
        std::string(c.feed).substr(std::string(c.feed).find('/') + 1);
    const std::string self =
        kSite + (name[0] == '\x8F' ? "%8F" + name.substr(1) : name);
    EXPECT_NE(
        feed.find("  <id>" + self + "</id>\n  <link rel=\"self\" href=\"" +
                  self + "\"/>\n"),
        std::string::npos)
        << feed;
    if (std::string(c.feed).starts_with("web/")) ids.insert(self);
    const std::vector<std::string> links = AlternateLinks(feed);
    ASSERT_GT(links.size(), 1u);
    // The page itself, or a file's line on it.
    for (const std::string& link : links) {
      EXPECT_EQ(link.substr(0, link.find('#')), kSite + c.page);
    }
  }
  EXPECT_EQ(ids.size(), 5u);  // the five feeds of web/
}

// Every area and file line has its anchor, unique on the page: a repeat
// takes -2, -3; the hidden area has none, and markup in a name never
// reaches the id.
TEST(WebFormats, PageAnchorsEachAreaAndFileOnce) {
  ScratchDir dir;
  const std::string list = Crlf(Join({
      Preamble(),
      AreaStart("Games"),
      DatedEntry("DOOM.ZIP", "1,000", "2026-12-20", "Doom", "OLE BRUM"),
      DatedEntry("DOOM.ZIP", "2,000", "2026-12-20", "Doom again", "OLE BRUM"),
      DatedEntry("doom.zip", "3,000", "2026-12-20", "doom", "OLE BRUM"),
      AreaStart("Sysop only"),
      DatedEntry("SECRET.ZIP", "1,000", "2026-12-20", "Hidden", "OLE BRUM"),
      AreaStart("GAMES"),
      DatedEntry("DOOM.ZIP", "4,000", "2026-12-20", "Doom once more",
                 "OLE BRUM"),
      AreaStart("\"><script>&"),
      DatedEntry("A\"<&>'.ZIP", "700", "2026-12-20", "Markup", "OLE BRUM"),
  }));
  RunResult run = RunBoard(
      dir, list, {"FILE=NEW.HTM /HTML", "FILE=ANSI.HTM /COLOUR /ACK /HTML"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> expected = {
      "area-games",          "file-games--doom.zip",
      "file-games--doom.zip-2", "file-games--doom.zip-3",
      "area-games-2",        "file-games-2--doom.zip",
      "area-script",         "file-script--a-.zip"};
  const std::string page = ReadFile(dir / "NEW.HTM");
  EXPECT_EQ(AnchorsOf(page), expected);
  EXPECT_EQ(AnchorsOf(ReadFile(dir / "ANSI.HTM")), expected);
  // The whole line is the anchor's, the header's and the file's alike.
  for (const std::string& line : std::vector<std::string>{
           "<span id=\"area-games-2\">" + Blanks(32) + "\xE2\x96\x91\xE2\x96"
           "\x92\xE2\x96\x93\xE2\x96\x88 GAMES \xE2\x96\x88\xE2\x96\x93\xE2"
           "\x96\x92\xE2\x96\x91" + Blanks(33) + "</span>\n",
           "\n<span id=\"file-games--doom.zip-3\">doom.zip       3k doom "
           "</span>\n",
           "\n<span id=\"file-script--a-.zip\">A&quot;&lt;&amp;&gt;&#39;.ZIP"
           "   700b Markup </span>\n"}) {
    EXPECT_NE(page.find(line), std::string::npos) << line;
  }
}

// The board's name is the title; each feed the run writes into the page's
// folder, however its path is spelt and wherever its line stands, is
// linked by its name on disk, percent-encoded; feeds of other folders are
// not.
// The page names the board as the feed does: without its colour codes.
TEST(WebFormats, PageTitleIsTheBoardsNameWithoutItsCodes) {
  ScratchDir dir;
  Lines header = Header();
  header[1] = "BBS=@0E@Nordlys @CLS@BBS@07@";
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({header, {"FILE=NEW.HTM /HTML", "FILE=NEW.XML /ATOM"}})));
  WriteFile(dir / "UPLOADS.LST", BoardList());
  const RunResult run = RunQxlst(dir.path(), {}, {kRunTime});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string page = ReadFile(dir / "NEW.HTM");
  EXPECT_TRUE(SameBytes(
      PageHead("New files on Nordlys BBS",
               {Link("application/atom+xml", "NEW.XML")}),
      page.substr(0, page.find("<pre>\n") + 6)));
  EXPECT_NE(ReadFile(dir / "NEW.XML").find("<title>New files on Nordlys BBS<"),
            std::string::npos);
}

TEST(WebFormats, PageHeadLinksTheFeedsOfItsFolder) {
  ScratchDir dir;
  for (const char* folder : {"site", "other", "bare"}) {
    ASSERT_TRUE(MakeDirectory(dir / folder));
  }
  RunResult run = RunBoard(dir, BoardList(),
                           {"FILE=site/NEW.HTM /COLOUR /HTML",
                            "FILE=other/OLD.HTM /HTML",
                            "FILE=bare/B.HTM /HTML",
                            "FILE=site/NEWS.XML /ATOM",
                            "FILE=other/ALL.XML /ATOM",
                            "FILE=./site/../site/A&B%#.JSN /JSON",
                            "FILE=site/NEW.TXT",
                            "FILE=site/NEWS.XML /ATOM /ENTRIES=5"});
  ASSERT_EQ(run.status, 0) << run.output;
  const struct {
    const char* page;
    Lines links;
  } cases[] = {
      {"site/NEW.HTM",
       {Link("application/atom+xml", "NEWS.XML"),
        Link("application/json", "A%26B%25%23.JSN")}},
      {"other/OLD.HTM", {Link("application/atom+xml", "ALL.XML")}},
      {"bare/B.HTM", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string page = ReadFile(dir / c.page);
    EXPECT_TRUE(SameBytes(PageHead(kPageTitle, c.links),
                          page.substr(0, page.find("<pre>\n") + 6)));
  }

  // A feed that the run refuses (no URL=) is not linked.
  RunResult refused = RunBoard(
      dir, BoardList(),
      {"FILE=bare/B.HTM /HTML", "FILE=bare/B.JSN /JSON", "FILE=bare/B.XML /ATOM"},
      false);
  ASSERT_EQ(refused.status, 2) << refused.output;
  const std::string page = ReadFile(dir / "bare/B.HTM");
  EXPECT_TRUE(SameBytes(PageHead(kPageTitle, {Link("application/json", "B.JSN")}),
                        page.substr(0, page.find("<pre>\n") + 6)));
}

TEST(WebFormats, PageLinksEachFileNameToItsAddress) {
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({Header(), {kDownloadLine, "FILE=P.HTM /HTML",
                                  "FILE=C.HTM /HTML /COLOUR"}})));
  WriteFile(dir / "UPLOADS.LST", SongList());
  RunResult run = RunQxlst(dir.path(), {}, {kRunTime});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string name = "<a href=\"" + kSongAddress + "\">\xC3\x85R.ZIP</a>";
  const std::string anchor = "<span id=\"file-m-sic-co--r.zip\">";
  // The name's columns, its blanks outside the link, then the size.
  const std::string plain = ReadFile(dir / "P.HTM");
  EXPECT_NE(plain.find(anchor + name + "         1k Songs"), std::string::npos)
      << plain;
  const std::string colour = ReadFile(dir / "C.HTM");
  EXPECT_NE(colour.find(anchor + "<span class=\"f11\">" + name +
                        "       </span><span class=\"f15\">  1k </span>"),
            std::string::npos)
      << colour;
  // The link keeps the listing's colours.
  for (const std::string& page : {plain, colour}) {
    EXPECT_NE(page.find("a { color: inherit; }\n</style>"), std::string::npos);
  }
}

// Without DOWNLOAD= an entry leads to its file's line on tonight's page,
// as the page's own job lists it; to the page when the page leaves the
// file out or it is an earlier night's.
TEST(WebFormats, EntriesLeadToTheirLinesOnThePage) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "web"));
  WriteFile(dir / ".qxlst.state",
            "qxlst board state, version 1: written by qxlst under its lock; "
            "do not edit\n"
            "feed web/new.xml 1798007400\n"
            "entry 2026-12-18/Games/OLD.ZIP 2026-12-18/Games/OLD.ZIP "
            "1798007400 1798007400 20810 20805 1 Games OLD.ZIP 1k Old "
            "OLE%20BRUM 1 1000\n"
            "end\n");
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({Header(),
                       {"FILE=web/new.xml /ATOM", "FILE=web/all.xml /ATOM /ALL",
                        "FILE=web/index.html /HTML /AREAS=G* /MAX=2"}})));
  WriteFile(dir / "UPLOADS.LST",
            Crlf(Join({Preamble(), AreaStart("Games"),
                       DatedEntry("DOOM.ZIP", "1,000", "2026-12-20", "Doom",
                                  "OLE BRUM"),
                       DatedEntry("DOOM.ZIP", "1,000", "2026-12-20", "Doom 2",
                                  "OLE BRUM"),
                       DatedEntry("QUAKE.ZIP", "1,000", "2026-12-21", "Quake",
                                  "OLE BRUM"),
                       AreaStart("Music"),
                       DatedEntry("SONG.MOD", "1,000", "2026-12-19", "Song",
                                  "OLE BRUM"),
                       AreaStart("Sysop only"),
                       DatedEntry("SECRET.ZIP", "10", "2026-12-22", "Hidden",
                                  "LARS TVEDT")})));
  RunResult run = RunQxlst(dir.path(), {}, {kRunTime, "TZ=UTC"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string page = kSite + "index.html";
  // The feed itself, then its entries, newest first.
  EXPECT_EQ(AlternateLinks(ReadFile(dir / "web/new.xml")),
            (std::vector<std::string>{
                page,
                page,  // QUAKE.ZIP, past the page's /MAX=2
                page + "#file-games--doom.zip",
                page + "#file-games--doom.zip-2",
                page,  // SONG.MOD, not among the page's /AREAS=
                page,  // OLD.ZIP, last night's
            }));
  // The hidden area's file is on no public page.
  EXPECT_EQ(AlternateLinks(ReadFile(dir / "web/all.xml")),
            (std::vector<std::string>{page, page, page, page + "#file-games--doom.zip",
                                      page + "#file-games--doom.zip-2", page}));
  const std::string html = ReadFile(dir / "web/index.html");
  for (const char* id : {"file-games--doom.zip", "file-games--doom.zip-2"}) {
    EXPECT_NE(html.find("<span id=\"" + std::string(id) + "\">"),
              std::string::npos)
        << id;
  }
}

struct RefusalCase {
  const char* name;
  bool withSite;
  std::string siteLine;  // replaces the good URL= line when not empty
  const char* job;
  const char* message;
  const char* cause;  // what the standard-error line adds after the message
};

// Each rule a URL= breaks, said on standard error after the job's refusal.
TEST(WebFormats, JobsThatCannotBeDoneAreRefusedWhenReached) {
  const std::string refused = "ERROR: /ATOM cannot use URL= as given";
  const RefusalCase cases[] = {
      {"feed without URL=", false, "", "FILE=NEWS.XML /ATOM",
       "ERROR: /ATOM needs URL= in the configuration", ""},
      {"URL= with an IP address", true, "URL=https://192.168.1.10/files/",
       "FILE=NEWS.XML /ATOM", refused.c_str(),
       ": URL= is refused: its host is an IP address; the feed's ids need a "
       "DNS name"},
      {"URL= with a query", true, "URL=https://bbs.example.org/?files",
       "FILE=NEWS.XML /ATOM", refused.c_str(),
       ": URL= is refused: it has a query (\"?\"); the folder's files are "
       "named after it"},
      {"URL= with a user part", true, "URL=https://sysop@bbs.example.org/",
       "FILE=NEWS.XML /ATOM", refused.c_str(),
       ": URL= is refused: it has a user part (\"name@\" before the host), "
       "which a public file must not carry"},
      {"URL= with a host outside ASCII", true,
       "URL=https://\xC3\xA5lesund.example/", "FILE=NEWS.XML /ATOM",
       refused.c_str(),
       ": URL= is refused: its host has bytes outside ASCII; give the name's "
       "ASCII form (\"xn--\")"},
      {"URL= with a port over 65535", true,
       "URL=https://bbs.example.org:99999/", "FILE=NEWS.XML /ATOM",
       refused.c_str(), ": URL= is refused: its port is not from 1 to 65535"},
      {"URL= ending in two dots", true, "URL=https://bbs.example.org../",
       "FILE=NEWS.XML /ATOM", refused.c_str(),
       ": URL= is refused: its host has an empty label (a dot first, or two "
       "together)"},
      {"URL= ending in a dot", true, "URL=https://bbs.example.org./",
       "FILE=NEWS.XML /ATOM", refused.c_str(),
       ": URL= is refused: its host ends with a dot, which would stay in "
       "every id and link"},
      {"URL= with a bracket in its path", true,
       "URL=https://bbs.example.org/[new]/", "FILE=NEWS.XML /ATOM",
       refused.c_str(),
       ": URL= is refused: its path has \"[\" or \"]\", which only an IPv6 "
       "host may hold"},
      {"two formats", true, "", "FILE=NEWS.XML /HTML /JSON",
       "ERROR: Only one of /HTML, /JSON, /ATOM, /PKT= in a FILE= line", ""},
      {"three formats", true, "", "FILE=NEWS.XML /ATOM /JSON /HTML",
       "ERROR: Only one of /HTML, /JSON, /ATOM, /PKT= in a FILE= line", ""},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Lines header = Header(c.withSite);
    if (!c.siteLine.empty()) header.back() = c.siteLine;
    WriteFile(dir / "QXLST.CFG",
              Crlf(Join({header, {"FILE=FIRST.JSN /JSON", c.job,
                                  "FILE=LAST.TXT"}})));
    WriteFile(dir / "UPLOADS.LST", BoardList());
    RunResult run = RunQxlst(dir.path(), {}, {kRunTime});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    const std::string cause = "qxlst: the job " + std::string(c.job).substr(
        0, std::string(c.job).find(' ')) + " cannot be done: " +
        std::string(c.message).substr(7) + c.cause + "\n";
    EXPECT_NE(run.output.find(cause), std::string::npos) << run.output;
    // The jobs before it stand; nothing of it or after it is written. A
    // refusal road leaves the credit file, as every refusal does.
    EXPECT_EQ(ListDir(dir.path()),
              (std::vector<std::string>{"FIRST.JSN", "QXLST.CFG",
                                        "QXLST151.$$$", "UPLOADS.LST"}));
  }
}

struct SourceDateRun {
  const char* value;
  const char* generated;  // the JSON's time, or nullptr when refused
};

// SOURCE_DATE_EPOCH takes decimal digits alone; any other value set
// refuses the data jobs as the run reaches them, and --check says so of
// each.
TEST(WebFormats, SourceDateEpochOfDigitsAloneOrTheDataJobsAreRefused) {
  const SourceDateRun cases[] = {
      {"1798093800", "2026-12-24T06:30:00Z"},
      {"0", "1970-01-01T00:00:00Z"},
      {"0001798093800", "2026-12-24T06:30:00Z"},
      {"253402300799", "9999-12-31T23:59:59Z"},
      {" 5", nullptr},
      {"+5", nullptr},
      {"5 ", nullptr},
      {"abc", nullptr},
      {"-1", nullptr},
      {"1e9", nullptr},
      {"253402300800", nullptr},
  };
  for (const SourceDateRun& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG",
              Crlf(Join({Header(), {"FILE=FIRST.TXT", "FILE=NEWS.XML /ATOM",
                                    "FILE=NEW.JSN /JSON"}})));
    WriteFile(dir / "UPLOADS.LST", BoardList());
    const std::string env = std::string("SOURCE_DATE_EPOCH=") + c.value;
    RunResult run = RunQxlst(dir.path(), {}, {env});
    RunResult check = RunQxlst(dir.path(), {"--check"}, {env});
    if (c.generated != nullptr) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_NE(ReadFile(dir / "NEW.JSN")
                    .find("\"generated\": \"" + std::string(c.generated) + "\""),
                std::string::npos);
      EXPECT_EQ(check.output.find("SOURCE_DATE_EPOCH"), std::string::npos)
          << check.output;
      continue;
    }
    const std::string quoted = "\"" + std::string(c.value) + "\"";
    const std::string why =
        "SOURCE_DATE_EPOCH=" + quoted +
        " is not a number of seconds since 1970 in decimal digits alone, up "
        "to 253402300799 (the end of year 9999); /JSON and /ATOM are refused "
        "rather than dated by the clock";
    const std::string message =
        "ERROR: SOURCE_DATE_EPOCH is not a number of seconds: " + quoted;
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("qxlst: the job FILE=NEWS.XML cannot be done: " +
                              why + "\n"),
              std::string::npos)
        << run.output;
    // The listing before it stands, as on every refusal.
    EXPECT_EQ(ListDir(dir.path()),
              (std::vector<std::string>{"FIRST.TXT", "QXLST.CFG",
                                        "QXLST151.$$$", "UPLOADS.LST"}));
    EXPECT_EQ(check.status, 2);
    const std::string ends = "; a run ends with status 2 (\"" + message + "\")\n";
    EXPECT_NE(check.output.find("QXLST.CFG:7: error: " + why + ends),
              std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("QXLST.CFG:8: error: " + why + ends),
              std::string::npos)
        << check.output;
  }
}

// Set but empty, it is not set: the clock dates the files.
TEST(WebFormats, EmptySourceDateEpochIsTheClock) {
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Crlf(Join({Header(), {"FILE=NEW.JSN /JSON"}})));
  WriteFile(dir / "UPLOADS.LST", BoardList());
  const std::string program = QXLST_BINARY;
  RunResult run = RunShell(dir.path(), "SOURCE_DATE_EPOCH= " +
                                           ShellQuote(program) + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string json = ReadFile(dir / "NEW.JSN");
  const std::size_t at = json.find("\"generated\": \"");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(json.substr(at + 14, 4), "2026");
  RunResult check = RunShell(dir.path(), "SOURCE_DATE_EPOCH= " +
                                             ShellQuote(program) + " --check");
  EXPECT_EQ(check.output.find("SOURCE_DATE_EPOCH"), std::string::npos)
      << check.output;
}

struct NameCase {
  const char* name;
  const char* bbs;    // BBS=, as the configuration's bytes
  const char* sysop;  // SYSOP=
  const char* jsonBoard, *jsonSysop;  // as the JSON document writes them
  const char* atomBoard, *atomSysop;  // as the Atom feed does
};

// A name that is UTF-8 with a byte above 0x7F leaves as that UTF-8; its
// ASCII bytes, control bytes among them, take the CP437 road as any other
// name's, and so does a name that is no UTF-8.
TEST(WebFormats, Utf8BoardAndSysopNamesLeaveAsTheirUtf8) {
  const NameCase cases[] = {
      {"UTF-8 with markup", "\xC3\x85lesund & <Fjord> BBS",
       "Bj\xC3\xB8rn \"B\" Hansen", "\xC3\x85lesund & <Fjord> BBS",
       "Bj\xC3\xB8rn \\\"B\\\" Hansen",
       "\xC3\x85lesund &amp; &lt;Fjord&gt; BBS",
       "Bj\xC3\xB8rn &quot;B&quot; Hansen"},
      {"CP437", "M\x81sic BBS", "\x8Flesund", "M\xC3\xBCsic BBS",
       "\xC3\x85lesund", "M\xC3\xBCsic BBS", "\xC3\x85lesund"},
      {"UTF-8 with a control byte", "\x01\xC3\x85 BBS", "Lars\\Tvedt",
       "\xE2\x98\xBA\xC3\x85 BBS", "Lars\\\\Tvedt", "\xE2\x98\xBA\xC3\x85 BBS",
       "Lars\\Tvedt"},
      {"a broken sequence is CP437", "\xC3( BBS", "Lars \xE2\x82",
       "\xE2\x94\x9C( BBS", "Lars \xCE\x93\xC3\xA9", "\xE2\x94\x9C( BBS",
       "Lars \xCE\x93\xC3\xA9"},
      {"UTF-8 between colour codes", "@0E@\xC3\x85lesund@07@ BBS",
       "\xE2\x98\x85 Lars", "\xC3\x85lesund BBS", "\xE2\x98\x85 Lars",
       "\xC3\x85lesund BBS", "\xE2\x98\x85 Lars"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG",
              Crlf({std::string("SYSOP=") + c.sysop, std::string("BBS=") + c.bbs,
                    "INPUT=UPLOADS.LST", "URL=https://bbs.example.org/",
                    "FILE=NEW.JSN /JSON", "FILE=NEWS.XML /ATOM"}));
    WriteFile(dir / "UPLOADS.LST", BoardList());
    RunResult run = RunQxlst(dir.path(), {}, {kRunTime});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string json = ReadFile(dir / "NEW.JSN");
    EXPECT_TRUE(json.starts_with("{\n  \"board\": \"" +
                                 std::string(c.jsonBoard) +
                                 "\",\n  \"sysop\": \"" + c.jsonSysop +
                                 "\",\n  \"generated\""))
        << json;
    const std::string feed = ReadFile(dir / "NEWS.XML");
    EXPECT_NE(feed.find("  <title>New files on " + std::string(c.atomBoard) +
                        "</title>\n"),
              std::string::npos)
        << feed;
    EXPECT_NE(feed.find("  <author>\n    <name>" + std::string(c.atomSysop) +
                        "</name>\n  </author>\n"),
              std::string::npos)
        << feed;
  }
}

std::string DatesList() {
  return Crlf(Join({
      Preamble(),
      AreaStart("Games"),
      DatedEntry("XMAS.ZIP", "1,000", "24-12-26", "Day first", "OLE BRUM"),
      DatedEntry("BOTH.ZIP", "1,000", "05-12-26", "Either way", "OLE BRUM"),
      DatedEntry("ISO.ZIP", "1,000", "2026-12-20", "Long form", "OLE BRUM"),
      DatedEntry("ZERO.ZIP", "1,000", "0000-01-01", "Year zero", "OLE BRUM"),
      DatedEntry("FEB.ZIP", "1,000", "02-30-26", "No such day", "OLE BRUM"),
  }));
}

// The JSON's dates, in the list's order.
std::vector<std::string> JsonDates(const std::string& json) {
  std::vector<std::string> dates;
  const std::string key = "\"date\": ";
  for (std::size_t at = json.find(key); at != std::string::npos;
       at = json.find(key, at + 1)) {
    dates.push_back(json.substr(at + key.size(),
                                json.find(',', at) - at - key.size()));
  }
  return dates;
}

struct OrderRun {
  const char* datesLine;  // "" for none
  std::vector<std::string> json;
  std::vector<std::string> ids;  // the feed's, newest first
};

TEST(WebFormats, ShortDatesAreReadInTheOrderThatDatesGives) {
  const std::string tag = "tag:bbs.example.org,2000:";
  const OrderRun cases[] = {
      {"",
       {"null", "\"2026-05-12\"", "\"2026-12-20\"", "null", "null"},
       {"undated-2026-12-24/Games/XMAS.ZIP", "undated-2026-12-24/Games/ZERO.ZIP",
        "undated-2026-12-24/Games/FEB.ZIP", "2026-12-20/Games/ISO.ZIP",
        "2026-05-12/Games/BOTH.ZIP"}},
      {"DATES=MDY",
       {"null", "\"2026-05-12\"", "\"2026-12-20\"", "null", "null"},
       {"undated-2026-12-24/Games/XMAS.ZIP", "undated-2026-12-24/Games/ZERO.ZIP",
        "undated-2026-12-24/Games/FEB.ZIP", "2026-12-20/Games/ISO.ZIP",
        "2026-05-12/Games/BOTH.ZIP"}},
      {"DATES=DMY",
       {"\"2026-12-24\"", "\"2026-12-05\"", "\"2026-12-20\"", "null", "null"},
       {"2026-12-24/Games/XMAS.ZIP", "undated-2026-12-24/Games/ZERO.ZIP",
        "undated-2026-12-24/Games/FEB.ZIP", "2026-12-20/Games/ISO.ZIP",
        "2026-12-05/Games/BOTH.ZIP"}},
  };
  for (const OrderRun& c : cases) {
    SCOPED_TRACE(c.datesLine);
    ScratchDir dir;
    Lines header = {"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
                    "URL=https://bbs.example.org/"};
    if (*c.datesLine != '\0') header.push_back(c.datesLine);
    WriteFile(dir / "QXLST.CFG",
              Crlf(Join({header, {"FILE=NEW.JSN /JSON", "FILE=NEWS.XML /ATOM"}})));
    WriteFile(dir / "UPLOADS.LST", DatesList());
    RunResult run = RunQxlst(dir.path(), {}, {kRunTime});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(JsonDates(ReadFile(dir / "NEW.JSN")), c.json);
    std::vector<std::string> ids;
    for (const std::string& id : c.ids) ids.push_back(tag + id);
    EXPECT_EQ(EntryIds(ReadFile(dir / "NEWS.XML")), ids);
  }
}

// DATES= of any other value does not count: the data jobs are refused, and
// --check says why.
TEST(WebFormats, DatesOfAnotherOrderRefusesTheDataJobs) {
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG",
            Crlf({"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
                  "DATES=YMD", "FILE=NEW.TXT", "FILE=NEW.JSN /JSON"}));
  WriteFile(dir / "UPLOADS.LST", DatesList());
  RunResult run = RunQxlst(dir.path(), {}, {kRunTime});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("qxlst: the job FILE=NEW.JSN cannot be done: "
                            "/JSON cannot use DATES= as given: DATES= is "
                            "refused: it is neither MDY nor DMY\n"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(FileExists(dir / "NEW.TXT"));
  EXPECT_FALSE(FileExists(dir / "NEW.JSN"));
  RunResult check = RunQxlst(dir.path(), {"--check"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.output.find(
                "QXLST.CFG:4: warning: DATES= value \"YMD\" is neither MDY nor "
                "DMY; it does not count, so /JSON and /ATOM jobs are refused\n"),
            std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find(
                "QXLST.CFG:6: error: the job is refused (DATES= is refused: it "
                "is neither MDY nor DMY); a run ends with status 2 (\"ERROR: "
                "/JSON cannot use DATES= as given\")\n"),
            std::string::npos)
      << check.output;
}

struct DateLintCase {
  const char* name;
  const char* datesLine;  // "" for none
  std::vector<const char*> dates;  // each entry's date columns
  std::vector<std::string> findings;
  Lines jobs = {"FILE=NEW.JSN /JSON"};
};

// Once per list, with a count and the first line (its date, not what
// follows in the columns): the date columns that no order reads while
// others of the list have a date, and short dates that make sense only in
// the other order; only for a board whose /JSON or /ATOM job reads them.
TEST(WebFormats, CheckCountsTheDatesTheDataCannotRead) {
  // The entries' line 1 are lines 10, 13, 16, ...
  const DateLintCase cases[] = {
      {"every date read", "", {"2026-12-15", "12-24-26", "01-02-27"}, {}},
      {"no dates at all", "", {"", "unknown", ""}, {}},
      {"one undated among dated", "",
       {"2026-12-15", "0000-01-01", "2026-12-16", "n/a"},
       {"UPLOADS.LST:13: warning: 2 entries have date columns (columns 26-40) "
        "that hold no date of the calendar, as other entries do (the first "
        "\"0000-01-01\"); /JSON gives them a null date and /ATOM takes them "
        "as undated"}},
      {"day first, read month first", "",
       {"24-12-26", "05-12-26", "2026-12-20", "31-12-26"},
       {"UPLOADS.LST:10: warning: 2 short dates are no day read month first "
        "(the first \"24-12-26\"), and every short date of the list reads day "
        "first: DATES=DMY would read them so; as it is, /JSON and /ATOM take "
        "them as undated and may read the others as the wrong day"}},
      {"month first, read day first", "DATES=DMY",
       {"12-24-26", "12-05-26"},
       {"UPLOADS.LST:10: warning: 1 short date is no day read day first (the "
        "first \"12-24-26\"), and every short date of the list reads month "
        "first: DATES=MDY would read them so; as it is, /JSON and /ATOM take "
        "them as undated and may read the others as the wrong day"}},
      {"day first, read so", "DATES=DMY", {"24-12-26", "05-12-26"}, {}},
      // A date neither order reads: the other order would not mend it.
      {"neither order", "",
       {"24-12-26", "13-13-26", "12-01-26"},
       {"UPLOADS.LST:10: warning: 2 entries have date columns (columns 26-40) "
        "that hold no date of the calendar, as other entries do (the first "
        "\"24-12-26\"); /JSON gives them a null date and /ATOM takes them as "
        "undated"}},
      // A description that begins before column 41 is no part of the date.
      {"description in the date columns", "",
       {"15-12-26    AR", "13-13-26", "2026-12-15"},
       {"UPLOADS.LST:10: warning: 2 entries have date columns (columns 26-40) "
        "that hold no date of the calendar, as other entries do (the first "
        "\"15-12-26\"); /JSON gives them a null date and /ATOM takes them as "
        "undated"}},
      {"no date, then a description", "", {"2026-12-15", "unknown   AR"},
       {"UPLOADS.LST:13: warning: 1 entry has date columns (columns 26-40) "
        "that hold no date of the calendar, as other entries do (the first "
        "\"unknown\"); /JSON gives them a null date and /ATOM takes them as "
        "undated"}},
      // Listings print the date columns as they stand.
      {"listings only, undated among dated", "",
       {"2026-12-15", "0000-01-01", "2026-12-16", "n/a"}, {},
       {"FILE=NEW.TXT", "FILE=NEW.HTM /HTML"}},
      {"listings only, day first read month first", "",
       {"24-12-26", "05-12-26", "2026-12-20", "31-12-26"}, {},
       {"FILE=NEW.TXT"}},
      {"a data job after a listing", "", {"2026-12-15", "n/a"},
       {"UPLOADS.LST:13: warning: 1 entry has date columns (columns 26-40) "
        "that hold no date of the calendar, as other entries do (the first "
        "\"n/a\"); /JSON gives them a null date and /ATOM takes them as "
        "undated"},
       {"FILE=NEW.TXT", "FILE=NEW.JSN /JSON"}},
  };
  for (const DateLintCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Lines header = {"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST"};
    if (*c.datesLine != '\0') header.push_back(c.datesLine);
    WriteFile(dir / "QXLST.CFG", Crlf(Join({header, c.jobs})));
    Lines list = Join({Preamble(), AreaStart("Games")});
    int n = 0;
    for (const char* date : c.dates) {
      list = Join({list, DatedEntry("F" + std::to_string(++n) + ".ZIP", "1,000",
                                    date, "A file", "OLE BRUM")});
    }
    WriteFile(dir / "UPLOADS.LST", Crlf(list));
    RunResult check = RunQxlst(dir.path(), {"--check"});
    std::string expected;
    for (const std::string& finding : c.findings) expected += finding + "\n";
    expected += c.findings.empty() ? "0 errors, 0 warnings\n"
                                   : "0 errors, 1 warning\n";
    EXPECT_EQ(check.output, expected);
    EXPECT_EQ(check.status, c.findings.empty() ? 0 : 1);
  }
}

TEST(WebFormats, CheckForeseesTheRefusalsAndTheIgnoredOptions) {
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({{"SYSOP=Lars Tvedt", "BBS=Nordlys BBS",
                        "INPUT=UPLOADS.LST", "URL=https://10.0.0.1/files/"},
                       {"FILE=NEWS.XML /ATOM", "FILE=NEW.JSN /JSON /HTML",
                        "FILE=DATA.JSN /COLOUR /TOTALS /HEAD=NONE.ANS /JSON",
                        "FILE=PAGE.HTM /COLOUR /HTML"}})));
  WriteFile(dir / "UPLOADS.LST",
            Crlf(Join({Preamble(), AreaStart("Games"),
                       DatedEntry("DOOM.ZIP", "2,000,000", "2026-12-19",
                                  "Doom", "OLE BRUM")})));
  RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
  const std::string ends =
      "the job is refused; a run ends with status 2 (\"ERROR: ";
  EXPECT_EQ(
      check.output,
      "QXLST.CFG:4: warning: URL= value \"https://10.0.0.1/files/\" is "
      "refused: its host is an IP address; the feed's ids need a DNS name; it "
      "does not count, so an /ATOM job is refused\n"
      "QXLST.CFG:5: note: NEWS.XML: Atom feed\n"
      "QXLST.CFG:5: error: the job is refused (URL= is refused: its host is "
      "an IP address; the feed's ids need a DNS name); a run ends with status "
      "2 (\"ERROR: /ATOM cannot use URL= as given\")\n"
          "QXLST.CFG:6: note: NEW.JSN: plain style, web page, JSON document\n"
          "QXLST.CFG:6: error: " + ends +
          "Only one of /HTML, /JSON, /ATOM, /PKT= in a FILE= line\")\n"
          "QXLST.CFG:7: note: DATA.JSN: JSON document\n"
          "QXLST.CFG:7: warning: /COLOUR has no effect with /JSON; it is "
          "ignored\n"
          "QXLST.CFG:7: warning: /TOTALS has no effect with /JSON; it is "
          "ignored\n"
          "QXLST.CFG:7: warning: /HEAD= has no effect with /JSON; it is "
          "ignored\n"
          "QXLST.CFG:8: note: PAGE.HTM: colour style, web page\n"
          "2 errors, 4 warnings\n");
  EXPECT_EQ(check.status, 2);
}

TEST(WebFormats, CheckShowsWhereTheFilesLead) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "web"));
  WriteFile(dir / "UPLOADS.LST", SongList());
  const Lines header = {"SYSOP=Lars Tvedt", "BBS=Nordlys BBS",
                        "INPUT=UPLOADS.LST", "URL=https://bbs.example.org/"};
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({header,
                       {kDownloadLine, "FILE=web/NEW.JSN /JSON",
                        "FILE=web/NEWS.XML /ATOM", "FILE=web/NEW.HTM /HTML"}})));
  RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
  const std::string linked =
      "files linked to their DOWNLOAD= addresses, the first " + kSongAddress +
      "\n";
  EXPECT_EQ(check.output,
            "QXLST.CFG:6: note: web/NEW.JSN: JSON document, " + linked +
                "QXLST.CFG:7: note: web/NEWS.XML: Atom feed, " + linked +
                "QXLST.CFG:8: note: web/NEW.HTM: plain style, web page, " +
                linked + "0 errors, 0 warnings\n");
  EXPECT_EQ(check.status, 0);

  // Without it a feed leads to its folder's page, or to the folder.
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({header,
                       {"FILE=NEWS.XML /ATOM", "FILE=web/NEWS.XML /ATOM",
                        "FILE=web/NEW.HTM /HTML"}})));
  check = RunQxlst(dir.path(), {"--check", "-v"});
  EXPECT_EQ(check.output,
            "QXLST.CFG:5: note: NEWS.XML: Atom feed, entries lead to the "
            "folder https://bbs.example.org/ (DOWNLOAD= would lead each to "
            "its file)\n"
            "QXLST.CFG:6: note: web/NEWS.XML: Atom feed, entries lead to "
            "their files' lines on the page https://bbs.example.org/NEW.HTM "
            "(DOWNLOAD= would lead each to its file)\n"
            // Feeds of one name in two folders have one address.
            "QXLST.CFG:6: warning: feed \"web/NEWS.XML\" has the address "
            "https://bbs.example.org/NEWS.XML of the feed on line 5, its id: "
            "feed readers take the two for one feed (URL= names one folder)\n"
            "QXLST.CFG:7: note: web/NEW.HTM: plain style, web page\n"
            "0 errors, 1 warning\n");

  // One it cannot use is said, and refuses the jobs that would use it.
  WriteFile(dir / "QXLST.CFG",
            Crlf(Join({header,
                       {"DOWNLOAD=https://bbs.example.org/{area}/",
                        "FILE=NEW.JSN /JSON"}})));
  check = RunQxlst(dir.path(), {"--check"});
  EXPECT_EQ(check.output,
            "QXLST.CFG:5: warning: DOWNLOAD= value "
            "\"https://bbs.example.org/{area}/\" is not an http or https "
            "address with {file} in its path (and {area} or {file} nowhere "
            "else; no blank, quote, query or fragment); it does not count, so "
            "a web file's job is refused\n"
            "QXLST.CFG:6: error: the job is refused; a run ends with status 2 "
            "(\"ERROR: /JSON cannot use DOWNLOAD= as given\")\n"
            "1 error, 1 warning\n");
  RunResult run = RunQxlst(dir.path(), {});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("ERROR: /JSON cannot use DOWNLOAD= as given"),
            std::string::npos);
}

TEST(WebFormats, EveryEntryOfTheExampleHasItsDate) {
  ScratchDir dir;
  const std::string examples = QXLST_EXAMPLES;
  WriteFile(dir / "UPLOADS.LST", ReadFile(examples + "/UPLOADS.LST"));
  WriteFile(dir / "QXLST.CFG",
            Crlf({"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
                  "FILE=ALL.JSN /JSON /ALL"}));
  ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
  const std::string json = ReadFile(dir / "ALL.JSN");
  std::size_t entries = 0, dated = 0;
  for (std::size_t at = json.find("\"credited\""); at != std::string::npos;
       at = json.find("\"credited\"", at + 1)) {
    ++entries;
  }
  for (std::size_t at = json.find("\"date\": \"2026-12-"); at != std::string::npos;
       at = json.find("\"date\": \"2026-12-", at + 1)) {
    ++dated;
  }
  EXPECT_GT(entries, 10u);
  EXPECT_EQ(dated, entries);
}

// The real clients of each format. .ci/run installs them; elsewhere a
// missing one skips the test with its name.
TEST(WebFormats, RealClientsAcceptTheFiles) {
  SKIP_ON_WINDOWS("the clients read the Linux build's files; the Windows "
                  "build's are compared byte for byte above");
  ScratchDir dir;
  const std::vector<std::string> options = {
      "", "/ACK", "/TOTALS", "/ACK /TOTALS", "/MESS", "/MESS /ACK",
      "/MESS /TOTALS", "/MESS /ACK /TOTALS", "/COLOUR", "/COLOUR /ACK",
      "/COLOUR /TOTALS", "/COLOUR /ACK /TOTALS"};
  Lines jobs = {"FILE=NEW.JSN /JSON", "FILE=NEWS.XML /ATOM"};
  std::string pages;
  for (std::size_t i = 0; i < options.size(); ++i) {
    std::string name = "P" + std::to_string(i) + ".HTM";
    jobs.push_back("FILE=" + name + " " + options[i] + " /HTML");
    pages += " " + name;
  }
  ASSERT_EQ(RunBoard(dir, BoardList(), jobs).status, 0);
  // A night without files, in a folder with its feed.
  ASSERT_TRUE(MakeDirectory(dir / "empty"));
  WriteFile(dir / "empty/QXLST.CFG",
            Crlf(Join({Header(), {"FILE=E.HTM /COLOUR /HTML", "FILE=E.XML /ATOM"}})));
  WriteFile(dir / "empty/UPLOADS.LST", Crlf(Join({Preamble(), AreaStart("Games")})));
  ASSERT_EQ(RunQxlst(dir / "empty", {}, {kRunTime}).status, 0);
  pages += " empty/E.HTM";
  const std::string source = QXLST_SOURCE_DIR;
  const std::string checker = "/usr/bin/python3 '" + source +
                              "/tests/web/check_clients.py' ";
  // This build's checker, else the one that `make test` installs for the
  // main build (a sanitizer build has none of its own).
  const std::string jar = std::string(QXLST_BUILD_DIR) +
                          "/web-tools/node_modules/vnu-jar/build/dist/vnu.jar";
  const std::string vnu =
      std::getenv("VNU_JAR") == nullptr && FileExists(jar)
          ? "VNU_JAR='" + jar + "' "
          : "";
  // puppeteer-core likewise, which drives the system's Chromium.
  const std::string modules =
      std::string(QXLST_BUILD_DIR) + "/web-tools/node_modules";
  const std::string puppeteer =
      std::getenv("WEB_TOOLS_NODE_MODULES") == nullptr &&
              FileExists(modules + "/puppeteer-core/package.json")
          ? "WEB_TOOLS_NODE_MODULES='" + modules + "' "
          : "";
  const std::vector<std::string> commands = {
      vnu + checker + "html" + pages,
      puppeteer + checker + "layout" + pages,
      checker + "atom NEWS.XML --count 6",
      checker + "json NEW.JSN",
  };
  for (const std::string& command : commands) {
    RunResult result = RunShell(dir.path(), command + " 2>&1");
    if (result.status == 77) GTEST_SKIP() << result.output;
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
  }
}

// A port of 127.0.0.1 that nothing listens on now, for the checker's
// server; 0 when there is none.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool bound =
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  close(fd);
  return bound ? ntohs(address.sin_port) : 0;
}

// The board's web site served from its folder on 127.0.0.1, the files at
// their DOWNLOAD= addresses: the clients take every document, and every
// link leads to what it names.
TEST(WebFormats, RealClientsFollowEveryLinkOnALocalServer) {
  SKIP_ON_WINDOWS("the clients and the server run on the Linux build");
  const int port = FreePort();
  ASSERT_NE(port, 0);
  const std::string origin = "://127.0.0.1:" + std::to_string(port);
  const std::string list = Crlf(Join(
      {Preamble(), AreaStart("M\x81sic & Co"),
       DatedEntry("\x8FR.ZIP", "1,234", "2026-12-20", "Songs", "OLE BRUM"),
       DatedEntry("OLD.ZIP", "2,048", "12-15-96", "Old songs", "OLE BRUM"),
       AreaStart("Sysop only"),
       DatedEntry("SECRET.ZIP", "10", "2026-12-21", "Hidden", "LARS TVEDT")}));
  const Lines jobs = {
      "FILE=web/index.html /HTML", "FILE=web/all.html /HTML /ALL",
      "FILE=web/new.xml /ATOM",    "FILE=web/all.xml /ATOM /ALL",
      "FILE=web/\x8FR.xml /ATOM",  "FILE=web/new.json /JSON"};
  const std::string checker = "/usr/bin/python3 '" +
                              std::string(QXLST_SOURCE_DIR) +
                              "/tests/web/check_clients.py' ";
  const std::string jar = std::string(QXLST_BUILD_DIR) +
                          "/web-tools/node_modules/vnu-jar/build/dist/vnu.jar";
  const std::string vnu = std::getenv("VNU_JAR") == nullptr && FileExists(jar)
                              ? "VNU_JAR='" + jar + "' "
                              : "";
  for (const bool withDownload : {true, false}) {
    SCOPED_TRACE(withDownload ? "DOWNLOAD=" : "no DOWNLOAD=");
    ScratchDir dir;
    for (const char* folder :
         {"web", "files", "files/M\xC3\xBCsic & Co", "files/Sysop only"}) {
      ASSERT_TRUE(MakeDirectory(dir / folder));
    }
    WriteFile(dir / "files/M\xC3\xBCsic & Co/\xC3\x85R.ZIP",
              std::string(1234, 'x'));
    WriteFile(dir / "files/M\xC3\xBCsic & Co/OLD.ZIP", std::string(2048, 'x'));
    WriteFile(dir / "files/Sysop only/SECRET.ZIP", std::string(10, 'x'));
    Lines header = {"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
                    "HIDE=Sysop*",
                    "URL=http://localhost:" + std::to_string(port) + "/web/"};
    if (withDownload) {
      header.push_back("DOWNLOAD=http" + origin + "/files/{area}/{file}");
    }
    WriteFile(dir / "QXLST.CFG", Crlf(Join({header, jobs})));
    WriteFile(dir / "UPLOADS.LST", list);
    RunResult run = RunQxlst(dir.path(), {}, {kRunTime, "TZ=UTC"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string feeds = "web/new.xml web/all.xml 'web/\x8FR.xml'";
    std::vector<std::string> commands = {
        vnu + checker + "html web/index.html web/all.html",
        checker + "atom web/new.xml --count 2",
        checker + "atom web/all.xml --count 3",
        checker + "atom 'web/\x8FR.xml' --count 2",
        checker + "json web/new.json",
        checker + "links . " + std::to_string(port) +
            " web/index.html web/all.html " + feeds +
            (withDownload ? " web/new.json" : ""),
    };
    for (const std::string& command : commands) {
      RunResult result = RunShell(dir.path(), command + " 2>&1");
      if (result.status == 77) GTEST_SKIP() << result.output;
      EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    }
  }
}

// The dates no format can carry, UTF-8 names and sizes of every unit, read
// by the feed's and the document's clients.
TEST(WebFormats, RealClientsAcceptTheDatesNamesAndSizes) {
  SKIP_ON_WINDOWS("the clients read the Linux build's files");
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG",
            Crlf({"SYSOP=Bj\xC3\xB8rn \"B\" Hansen",
                  "BBS=\x01\xC3\x85lesund & <Fjord>", "INPUT=UPLOADS.LST",
                  "URL=https://bbs.example.org/files/", "DATES=DMY",
                  "FILE=NEW.JSN /JSON", "FILE=NEWS.XML /ATOM"}));
  WriteFile(dir / "UPLOADS.LST",
            Crlf(Join({
                Preamble(), AreaStart("Games"),
                DatedEntry("ZERO.ZIP", "1,000", "0000-01-01", "Year zero",
                           "OLE BRUM"),
                DatedEntry("FEB.ZIP", "999", "30-02-26", "No such day",
                           "OLE BRUM"),
                DatedEntry("XMAS.ZIP", "1,234,567", "24-12-26", "Day first",
                           "OLE BRUM"),
                DatedEntry("BIG.ISO", "2147483647", "2026-12-20",
                           "Largest", "OLE BRUM"),
            })));
  RunResult run = RunQxlst(dir.path(), {}, {kRunTime});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string feed = ReadFile(dir / "NEWS.XML");
  for (const char* title : {"ZERO.ZIP (1.0 KB)", "FEB.ZIP (999 B)",
                            "XMAS.ZIP (1.2 MB)", "BIG.ISO (2.1 GB)"}) {
    EXPECT_NE(feed.find("<title>" + std::string(title) + "</title>"),
              std::string::npos)
        << title;
  }
  const std::string source = QXLST_SOURCE_DIR;
  const std::string checker =
      "/usr/bin/python3 '" + source + "/tests/web/check_clients.py' ";
  for (const std::string& command :
       {checker + "atom NEWS.XML --count 4", checker + "json NEW.JSN"}) {
    RunResult result = RunShell(dir.path(), command + " 2>&1");
    if (result.status == 77) GTEST_SKIP() << result.output;
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
  }
}

}  // namespace
