// End-to-end listings: the body the walk writes from the upload list, in
// each style, and what becomes of lists that are cut short or malformed.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "listing_fixtures.h"
#include "support/text_file.h"

namespace {

using fixture::AreasLogged;
using fixture::Blanks;
using fixture::ColourFile;
using fixture::Entry;
using fixture::ExpectListing;
using fixture::Join;
using fixture::kColourBack;
using fixture::kColourFront;
using fixture::kPlainBack;
using fixture::kPlainFront;
using fixture::kSeparator;
using fixture::Line1;
using fixture::Line2;
using fixture::Lines;
using fixture::PlainListing;
using fixture::PlainFile;

// "░▒▓█ " + a five-letter name + " █▓▒░" is 15 characters: centred in 80
// columns that is 32 blanks before and 33 after.
std::string PlainHeader5(std::string_view name) {
  return Blanks(32) + kPlainFront + std::string(name) + kPlainBack + Blanks(33);
}

// An area block in the listing: empty line, header, empty line.
Lines Area(const std::string& header) { return {"", header, ""}; }

// ---------------------------------------------------------------------------

Lines TypicalList() {
  return Join({
      fixture::Preamble(),
      fixture::AreaStart("Utilities"),
      Entry("ARJ275.ZIP", "312,874", "ARJ archiver v2.75, shareware edition",
            "KARI NORDMANN", "with docs"),
      Entry("PKZ204G.EXE", "202,574", "PKZIP 2.04g self-extracting set",
            "LARS TVEDT"),
      fixture::AreaStart("Games"),
      Entry("DOOM19S.ZIP", "2,390,146", "DOOM v1.9 shareware episode",
            "SIGRID HAUG", "Knee-deep in the dead"),
      Entry("CHESS.COM", "987", "Tiny chess board for two players", "OLE BRUM"),
      Entry("NORDLYS.GIF", "12,345,678", "Northern lights over \x8Flesund",
            "KARI NORDMANN", "1024x768"),
  });
}

// The five files of TypicalList: name, size column, description (the
// second part cut at 20 characters, or the joining blank alone).
const struct {
  const char* name;
  const char* size;
  const char* description;
} kTypicalFiles[] = {
    {"ARJ275.ZIP  ", "312k", "ARJ archiver v2.75, shareware edition with docs"},
    {"PKZ204G.EXE ", "202k", "PKZIP 2.04g self-extracting set "},
    {"DOOM19S.ZIP ", "  2M",
     "DOOM v1.9 shareware episode Knee-deep in the dea"},
    {"CHESS.COM   ", "987b", "Tiny chess board for two players "},
    {"NORDLYS.GIF ", " 12M", "Northern lights over \x8Flesund 1024x768"},
};

Lines TypicalPlainBody() {
  Lines files;
  for (const auto& f : kTypicalFiles) {
    files.push_back(PlainFile(f.name, f.size, f.description));
  }
  // "Utilities" makes a 19-character header: 30 blanks before, 31 after.
  return Join(
      {Area(Blanks(30) + kPlainFront + "Utilities" + kPlainBack + Blanks(31)),
       {files[0], files[1]},
       Area(PlainHeader5("Games")),
       {files[2], files[3], files[4]}});
}

Lines TypicalColourBody() {
  Lines files;
  for (const auto& f : kTypicalFiles) {
    files.push_back(ColourFile(f.name, f.size, f.description));
  }
  // The colour header counts its codes: 26 characters and the name,
  // centred in 76 columns after 11 blanks; 87 characters in all.
  return Join({Area(Blanks(11 + 20) + kColourFront + "Utilities" + kColourBack +
                    Blanks(21)),
               {files[0], files[1]},
               Area(Blanks(11 + 22) + kColourFront + "Games" + kColourBack +
                    Blanks(23)),
               {files[2], files[3], files[4]}});
}

TEST(Listing, TypicalListInEveryStyle) {
  const std::string plain = PlainListing(TypicalPlainBody());
  const std::string message =
      Crlf(Join({fixture::MessageBanner(), TypicalPlainBody(),
                 fixture::MessageCreditLine()}));
  const std::string colour =
      Crlf(Join({fixture::ColourBanner(), TypicalColourBody(),
                 fixture::ColourCreditLine()}));
  fixture::ExpectJobListings(
      Crlf(TypicalList()),
      {
          {"PLAIN.TXT", "FILE=PLAIN.TXT", plain},
          {"MESS.TXT", "FILE=MESS.TXT /MESS", message},
          {"COLOUR.TXT", "FILE=COLOUR.TXT /COLOUR", colour},
          {"BOTH.TXT", "FILE=BOTH.TXT /MESS /COLOUR", colour},
      });
}

// ---------------------------------------------------------------------------
// Lists with no file entry: the listing is written and deleted again.

TEST(Listing, NoFileListedMeansNoListing) {
  const struct {
    const char* name;
    Lines list;
  } cases[] = {
      {"empty file", {}},
      {"preamble only", fixture::Preamble()},
      {"entries but no separator",
       Join({fixture::Preamble(),
             {"  Games"},
             fixture::AreaHeading(),
             Entry("TETRIS.ZIP", "41,000", "Falling blocks", "OLE BRUM")})},
      {"78 hyphens for a separator",
       Join({{std::string(78, '-'), "  Games"},
             fixture::AreaHeading(),
             Entry("TETRIS.ZIP", "41,000", "Falling blocks", "OLE BRUM")})},
      {"separator as the last line", Join({fixture::Preamble(), {kSeparator}})},
      {"ends after the area name", {kSeparator, "  Games"}},
      {"an area without files", fixture::AreaStart("Games")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    EXPECT_TRUE(fixture::RunJobs(dir, Crlf(c.list), {"FILE=OUT.TXT"}, {}));
  }
}

// ---------------------------------------------------------------------------
// Lines that nearly are separators.

const struct {
  const char* name;
  std::string line;
  const char* fileName;     // its columns 1-12
  std::size_t descHyphens;  // hyphens left in columns 41-80 after trimming
} kNearSeparators[] = {
    {"78 hyphens", std::string(78, '-'), "------------", 38},
    {"80 hyphens", std::string(80, '-'), "------------", 40},
    {"79 hyphens and a blank", std::string(79, '-') + " ", "------------", 39},
    {"a blank and 79 hyphens", " " + std::string(79, '-'), " -----------", 40},
};

TEST(Listing, NearSeparatorsInThePreambleAreSkipped) {
  for (const auto& near : kNearSeparators) {
    SCOPED_TRACE(near.name);
    Lines list =
        Join({{near.line, "  Fake"},
              fixture::AreaHeading(),
              Entry("FAKE.ZIP", "1", "Never listed", "OLE BRUM"),
              fixture::AreaStart("Games"),
              Entry("TETRIS.ZIP", "41,000", "Falling blocks", "OLE BRUM")});
    ExpectListing(
        list, "",
        PlainListing(
            Join({Area(PlainHeader5("Games")),
                  {PlainFile("TETRIS.ZIP  ", " 41k", "Falling blocks ")}})));
  }
}

TEST(Listing, NearSeparatorWhereAnEntryIsDueIsAFile) {
  for (const auto& near : kNearSeparators) {
    SCOPED_TRACE(near.name);
    Lines list = Join({fixture::AreaStart("Alpha"),
                       Entry("A.ZIP", "100", "First file", "OLE BRUM"),
                       {near.line, Line2("OLE BRUM", "and more"), ""},
                       fixture::AreaStart("Gamma"),
                       Entry("B.ZIP", "2,000", "Second file", "OLE BRUM")});
    // The size columns 14-25 hold hyphens only: no number.
    ExpectListing(
        list, "",
        PlainListing(
            Join({Area(PlainHeader5("Alpha")),
                  {PlainFile("A.ZIP       ", "100b", "First file "),
                   PlainFile(near.fileName, "  0b",
                             std::string(near.descHyphens, '-') + " and more")},
                  Area(PlainHeader5("Gamma")),
                  {PlainFile("B.ZIP       ", "  2k", "Second file ")}})));
  }
}

// ---------------------------------------------------------------------------
// A separator where an entry's line 2 or 3 is due is read as that line; the
// lines after it are then taken as entries, three at a time.

TEST(Listing, SeparatorWhereLine2IsDue) {
  Lines list = Join({fixture::AreaStart("Alpha"),
                     {Line1("A.ZIP", "100", "First file"), kSeparator},
                     {"  Gamma"},  // taken as A.ZIP's line 3
                     fixture::AreaHeading()});
  // A.ZIP's description gets columns 41-60 of the separator. Then the
  // heading makes one entry: an empty line 1, and a line 2 whose columns
  // 41-60 read "Description". Its fourth line is a line 1 at the end.
  ExpectListing(
      list, "",
      PlainListing(Join({Area(PlainHeader5("Alpha")),
                         {PlainFile("A.ZIP       ", "100b",
                                    "First file " + std::string(20, '-')),
                          PlainFile("", "  0b", " Description")}})));
}

TEST(Listing, SeparatorWhereLine3IsDue) {
  Lines list = Join({fixture::AreaStart("Alpha"),
                     {Line1("A.ZIP", "100", "First file"),
                      Line2("OLE BRUM", "with docs"), kSeparator},
                     {"  Gamma"},  // taken as a line 1
                     fixture::AreaHeading()});
  // Entries: ("  Gamma", ""), then (79 "=", "") whose line 2 is the last
  // line; it is still listed because the end test follows the two reads.
  ExpectListing(
      list, "",
      PlainListing(Join(
          {Area(PlainHeader5("Alpha")),
           {PlainFile("A.ZIP       ", "100b", "First file with docs"),
            PlainFile("  Gamma", "  0b", " "),
            PlainFile("============", "  0b", std::string(39, '=') + " ")}})));
}

// ---------------------------------------------------------------------------

TEST(Listing, AreasWithoutFilesGetTheirHeader) {
  Lines list = Join({fixture::Preamble(),
                     fixture::AreaStart("Empty"),  // first: still atStart
                     fixture::AreaStart("Alpha"),
                     Entry("A.ZIP", "100", "First file", "OLE BRUM"),
                     fixture::AreaStart("Delta"), fixture::AreaStart("Omega"),
                     Entry("B.ZIP", "2,000", "Second file", "OLE BRUM")});
  const std::string log = ExpectListing(
      list, "",
      PlainListing(
          Join({Area(PlainHeader5("Empty")),
                Area(PlainHeader5("Alpha")),
                {PlainFile("A.ZIP       ", "100b", "First file ")},
                Area(PlainHeader5("Delta")),
                Area(PlainHeader5("Omega")),
                {PlainFile("B.ZIP       ", "  2k", "Second file ")}})));
  EXPECT_EQ(AreasLogged(log), (Lines{"Empty", "Alpha", "Delta", "Omega"}));
}

// The list stops after the last area's separator, its name line, or some
// of the four heading lines: the header is written once the name line has
// something after it.
TEST(Listing, ListEndingInAnAreaStart) {
  const Lines heading = fixture::AreaHeading();
  const Lines alpha =
      Join({Area(PlainHeader5("Alpha")),
            {PlainFile("A.ZIP       ", "100b", "First file ")}});
  for (int kept = -1; kept <= 4; ++kept) {
    SCOPED_TRACE(kept < 0 ? "ends at the separator"
                          : std::to_string(kept) + " heading lines kept");
    Lines list = Join({fixture::AreaStart("Alpha"),
                       Entry("A.ZIP", "100", "First file", "OLE BRUM"),
                       {kSeparator}});
    if (kept >= 0) list.push_back("  Gamma");
    for (int i = 0; i < kept; ++i) list.push_back(heading[i]);
    Lines body = alpha;
    if (kept >= 1) body = Join({alpha, Area(PlainHeader5("Gamma"))});
    // The walk ends before the console is told about the new area.
    EXPECT_EQ(AreasLogged(ExpectListing(list, "", PlainListing(body))),
              Lines{"Alpha"});
  }
}

// A line 1 at the very end is listed when it is its area's first entry
// (its line 2 reads as empty, an empty uploader that is credited) and not
// listed after another entry of the area.
TEST(Listing, LastEntryCutShort) {
  const std::string a = PlainFile("A.ZIP       ", "100b", "First file ");
  const std::string b = PlainFile("B.ZIP       ", "  2k", "Second file ");
  const struct {
    const char* name;
    Lines list;
    Lines body;
    Lines namesLines;
  } cases[] = {
      {"first of its area, no line 2",
       Join({fixture::AreaStart("Alpha"),
             {Line1("B.ZIP", "2,000", "Second file")}}),
       Join({Area(PlainHeader5("Alpha")), {b}}),
       {"    "}},
      {"first of a later area, no line 2",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             fixture::AreaStart("Gamma"),
             {Line1("B.ZIP", "2,000", "Second file")}}),
       Join({Area(PlainHeader5("Alpha")),
             {a},
             Area(PlainHeader5("Gamma")),
             {b}}),
       {"  Ole Brum    "}},
      {"after another entry, no line 2",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             {Line1("B.ZIP", "2,000", "Second file")}}),
       Join({Area(PlainHeader5("Alpha")), {a}}),
       {"  Ole Brum  "}},
      {"after another entry, then Ctrl-Z",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             {Line1("B.ZIP", "2,000", "Second file"),
              "\x1A" + Line2("KARI NORDMANN")},
             Entry("C.ZIP", "100", "Never read", "KARI NORDMANN")}),
       Join({Area(PlainHeader5("Alpha")), {a}}),
       {"  Ole Brum  "}},
      {"after another entry, no line 3",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             {Line1("B.ZIP", "2,000", "Second file"), Line2("KARI NORDMANN")}}),
       Join({Area(PlainHeader5("Alpha")), {a, b}}),
       {"  Ole Brum  Kari Nordmann  "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectListing(c.list, " /ACK",
                  Crlf(Join({fixture::PlainBanner(), c.body,
                             fixture::PlainThanks(c.namesLines),
                             fixture::PlainCreditLine()})));
  }
}

// The operator (kSysop, "Lars Tvedt") is not thanked for an upload whose
// line 2 gives his name in upper case, padded to column 39; every other
// form of it is credited.
TEST(Listing, OperatorsOwnUploads) {
  const struct {
    const char* name;
    std::string line2;
    const char* description;
    Lines namesLines;
  } cases[] = {
      {"upper case, padded",
       Line2("LARS TVEDT"),
       "Own file ",
       {"  Kari Nordmann  "}},
      {"upper case, padded, more description",
       Line2("LARS TVEDT", "beta"),
       "Own file beta",
       {"  Kari Nordmann  "}},
      {"mixed case",
       Line2("Lars Tvedt"),
       "Own file ",
       {"  Kari Nordmann  Lars Tvedt  "}},
      {"upper case, line ends at column 26",
       Blanks(16) + "LARS TVEDT",
       "Own file ",
       {"  Kari Nordmann  Lars Tvedt  "}},
      {"upper case, line ends at column 38",
       Blanks(16) + "LARS TVEDT" + Blanks(12),
       "Own file ",
       {"  Kari Nordmann  Lars Tvedt  "}},
      {"upper case, one column late",
       Line2(" LARS TVEDT"),
       "Own file ",
       {"  Kari Nordmann  Lars Tvedt  "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines list = Join({fixture::AreaStart("Alpha"),
                       Entry("A.ZIP", "100", "First file", "KARI NORDMANN"),
                       {Line1("OWN.ZIP", "1,234", "Own file"), c.line2, ""}});
    ExpectListing(list, " /ACK",
                  Crlf(Join({fixture::PlainBanner(),
                             Area(PlainHeader5("Alpha")),
                             {PlainFile("A.ZIP       ", "100b", "First file "),
                              PlainFile("OWN.ZIP     ", "  1k", c.description)},
                             fixture::PlainThanks(c.namesLines),
                             fixture::PlainCreditLine()})));
  }
}

// ---------------------------------------------------------------------------

TEST(Listing, DescriptionColumns) {
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  const std::string twenty = "efghijklmnopqrstuvwx";
  const struct {
    const char* name;
    std::string line1Part;  // from column 41
    std::string line2;
    std::string expected;
  } cases[] = {
      {"61 characters cut to 60", forty, Line2("OLE BRUM", twenty),
       forty + " " + twenty.substr(0, 19)},
      {"line 1 past column 80", forty + "TAIL", Line2("OLE BRUM", "x"),
       forty + " x"},
      {"line 2 past column 60", "Short", Line2("OLE BRUM", twenty + "TAIL"),
       "Short " + twenty},
      {"first part trimmed", "  padded  text  ", Line2("OLE BRUM", "x"),
       "padded  text x"},
      {"second part not trimmed", "first", Line2("OLE BRUM", " two  "),
       "first  two  "},
      {"line 2 ends at column 40", "first", Line2("OLE BRUM") + " ", "first "},
      {"line 2 ends at column 39", "first", Line2("OLE BRUM"), "first "},
      {"empty line 2", "first", "", "first "},
      {"CP437 bytes pass", "Caf\x82 \x8Fngstr\x94m",
       Line2("OLE BRUM", "\xB0\xDB"), "Caf\x82 \x8Fngstr\x94m \xB0\xDB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines list = Join({fixture::AreaStart("Alpha"),
                       {Line1("A.ZIP", "100", c.line1Part), c.line2, ""}});
    ExpectListing(
        list, "",
        PlainListing(Join({Area(PlainHeader5("Alpha")),
                           {PlainFile("A.ZIP       ", "100b", c.expected)}})));
  }
}

// Nothing is padded, so a short line 1 moves the rest of the file line
// left.
TEST(Listing, ShortLine1) {
  const struct {
    const char* name;
    std::string line1;
    const char* fileName;
    const char* size;
  } cases[] = {
      {"name only", "SHORT.TXT", "SHORT.TXT", "  0b"},
      {"empty", "", "", "  0b"},
      {"ends in the size field", "B.ZIP        45,678", "B.ZIP       ", " 45k"},
      {"ends before the description", "C.ZIP              12,345  2026",
       "C.ZIP       ", " 12k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines list = Join({fixture::AreaStart("Alpha"),
                       {c.line1, Line2("OLE BRUM", "second part"), ""}});
    ExpectListing(
        list, "",
        PlainListing(Join({Area(PlainHeader5("Alpha")),
                           {PlainFile(c.fileName, c.size, " second part")}})));
  }
}

// ---------------------------------------------------------------------------

// A name of n characters: letters, with a blank now and then.
std::string LongName(std::size_t n) {
  std::string name;
  for (std::size_t i = 0; i < n; ++i) {
    name += i % 8 == 7 ? ' ' : static_cast<char>('a' + i % 26);
  }
  name.back() = 'Z';  // no trailing blank to trim
  return name;
}

// An area header wider than its centring width is written unchanged;
// headers are cut at 255 characters.
TEST(Listing, OverLongAreaNames) {
  const struct {
    const char* name;
    std::size_t length;
    std::string_view options;
    std::string expectedHeader;
  } cases[] = {
      {"plain, 69", 69, "", kPlainFront + LongName(69) + kPlainBack + " "},
      {"plain, 70: exactly 80", 70, "",
       kPlainFront + LongName(70) + kPlainBack},
      {"plain, 71: unchanged", 71, "", kPlainFront + LongName(71) + kPlainBack},
      {"plain, 247: cut at 255", 247, "",
       kPlainFront + LongName(247) + kPlainBack.substr(0, 3)},
      {"colour, 49", 49, " /COLOUR",
       Blanks(11) + kColourFront + LongName(49) + kColourBack + " "},
      {"colour, 50: exactly 76", 50, " /COLOUR",
       Blanks(11) + kColourFront + LongName(50) + kColourBack},
      {"colour, 51: unchanged", 51, " /COLOUR",
       Blanks(11) + kColourFront + LongName(51) + kColourBack},
      {"colour, 229: exactly 255", 229, " /COLOUR",
       Blanks(11) + kColourFront + LongName(229) + kColourBack},
      {"colour, 230: cut at 255", 230, " /COLOUR",
       Blanks(11) + kColourFront + LongName(230) + kColourBack.substr(0, 12)},
      {"colour, 247: cut at 255", 247, " /COLOUR",
       Blanks(11) + kColourFront + LongName(247).substr(0, 242)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines list = Join({{kSeparator, "  " + LongName(c.length) + "  "},
                       fixture::AreaHeading(),
                       Entry("A.ZIP", "100", "First file", "OLE BRUM")});
    const bool colour = !c.options.empty();
    Lines body = {"", c.expectedHeader, "",
                  colour ? ColourFile("A.ZIP       ", "100b", "First file ")
                         : PlainFile("A.ZIP       ", "100b", "First file ")};
    ExpectListing(list, c.options,
                  Crlf(colour ? Join({fixture::ColourBanner(), body,
                                      fixture::ColourCreditLine()})
                              : Join({fixture::PlainBanner(), body,
                                      fixture::PlainCreditLine()})));
  }
}

// Lines are read up to their CR but keep 255 characters; what lies beyond
// is dropped and never becomes a line of its own.
TEST(Listing, LinesOver255Bytes) {
  const std::string junk(300, 'x');
  Lines list = {
      std::string(1000, '*'),
      std::string(255, '#') + kSeparator,  // no separator after the cut
      kSeparator,
      "  Alpha" + Blanks(300) + "junk",  // cut inside the blanks
      std::string(400, '='),
      "",
      std::string(400, '='),
      "",
      Line1("A.ZIP", "100", "First file" + Blanks(30) + junk),
      Line2("KARI NORDMANN", "with docs" + Blanks(11) + junk),
      std::string(255, 'x') + kSeparator,  // line 3
      Line1("B.ZIP", "2,000", "Second file"),
      Line2("OLE BRUM") + junk,  // columns 40-60 are junk too
      junk,
  };
  ExpectListing(
      list, " /ACK",
      Crlf(Join({fixture::PlainBanner(),
                 Area(PlainHeader5("Alpha")),
                 {PlainFile("A.ZIP       ", "100b",
                            "First file with docs" + Blanks(11)),
                  PlainFile("B.ZIP       ", "  2k",
                            "Second file " + std::string(20, 'x'))},
                 fixture::PlainThanks({"  Kari Nordmann  Ole Brum  "}),
                 fixture::PlainCreditLine()})));
}

// The reader's buffer ends at every place of an entry in turn (the first
// preamble line longer or shorter): inside line 1 or its line end, inside
// line 2 or its line end, or at line 3. Each file line keeps its entry's
// fields, whatever the buffer held when line 2 was read.
TEST(Listing, EntriesAcrossTheReadersBuffer) {
  Lines entries, files;
  std::size_t bytes = 0;
  for (int i = 0; bytes < kTextBufferSize + 4096; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    const std::string description = "File number " + std::to_string(i);
    const std::string more = "part " + std::to_string(i % 1000);
    const Lines entry =
        Entry(name, std::to_string(2000 + i), description, "OLE BRUM", more);
    for (const std::string& line : entry) {
      entries.push_back(line);
      bytes += line.size() + 2;
    }
    files.push_back(PlainFile(name + Blanks(12 - name.size()), "  2k",
                              description + " " + more));
  }
  // And a line 2 longer than two buffers, read across two refills: line
  // 1's fields outlast them.
  const std::string junk(2 * kTextBufferSize + 100, 'x');
  for (const std::string& line :
       {Line1("LAST.ZIP", "5,000", "Last file"), Line2("OLE BRUM", "more") + junk,
        std::string()}) {
    entries.push_back(line);
  }
  // Columns 41-60 of that line 2: "more" and 16 of the junk.
  files.push_back(PlainFile("LAST.ZIP    ", "  5k",
                            "Last file more" + std::string(16, 'x')));
  const std::string expected = PlainListing(
      Join({Area(PlainHeader5("Alpha")), files}));
  // An entry is at most 110 bytes: three steps of the first line's length
  // put the buffer's end at every third byte of it.
  for (std::size_t shift = 0; shift < 110; shift += 3) {
    SCOPED_TRACE(shift);
    ExpectListing(Join({{std::string(200 + shift, '*')},
                        fixture::AreaStart("Alpha"), entries}),
                  "", expected);
  }
}

TEST(Listing, AreaNameLineOver255Bytes) {
  const std::string name = LongName(300);
  Lines list = Join({{kSeparator, "  " + name},
                     fixture::AreaHeading(),
                     Entry("A.ZIP", "100", "First file", "OLE BRUM")});
  // 253 characters of the name survive the read; the plain header keeps
  // 250 of them, the colour header 242. The console shows the name from
  // the colour header cut to 255 before it is stripped of its frame.
  const std::string log = ExpectListing(
      list, "",
      PlainListing({"", kPlainFront + name.substr(0, 250), "",
                    PlainFile("A.ZIP       ", "100b", "First file ")}));
  EXPECT_EQ(AreasLogged(log), Lines{name.substr(0, 229)});
  ExpectListing(
      list, " /COLOUR",
      Crlf(Join({fixture::ColourBanner(),
                 {"", Blanks(11) + kColourFront + name.substr(0, 242), "",
                  ColourFile("A.ZIP       ", "100b", "First file ")},
                 fixture::ColourCreditLine()})));
}

}  // namespace
