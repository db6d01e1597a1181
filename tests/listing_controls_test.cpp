// End-to-end listings with the operator's controls: totals under each area
// and for the whole listing ("/TOTALS"), areas that HIDE= keeps out of the
// listings (unless "/ALL"), and the option words that switch them on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e_support.h"
#include "listing_fixtures.h"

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

// A plain area header: the framed name with left blanks before it and as
// many after it as make 80 columns.
std::string PlainHeader(std::string_view name, std::size_t left) {
  std::string framed = kPlainFront + std::string(name) + kPlainBack;
  return Blanks(left) + framed + Blanks(80 - left - framed.size());
}

// A colour area header: 11 blanks, then the framed name centred in 76
// columns (left blanks before it), the codes counting as characters.
std::string ColourHeader(std::string_view name, std::size_t left) {
  std::string framed = kColourFront + std::string(name) + kColourBack;
  return Blanks(11 + left) + framed + Blanks(76 - left - framed.size());
}

// An area block in the listing: empty line, header, empty line.
Lines Area(const std::string& header) { return {"", header, ""}; }

// The totals lines, 18 blanks in.
std::string AreaTotal(std::string_view text) {
  return Blanks(18) + std::string(text);
}
Lines GrandTotal(std::string_view text) {
  return {"", Blanks(18) + std::string(text)};
}

// ---------------------------------------------------------------------------
// Totals.

// Two areas: Alpha with 100 and 2,000 bytes, Omega with 1,234,567.
Lines TwoAreas() {
  return Join({fixture::Preamble(),
               fixture::AreaStart("Alpha"),
               Entry("A.ZIP", "100", "First file", "OLE BRUM"),
               Entry("B.ZIP", "2,000", "Second file", "OLE BRUM"),
               fixture::AreaStart("Omega"),
               Entry("C.ZIP", "1,234,567", "Third file", "KARI NORDMANN")});
}

Lines TwoAreasPlainBody() {
  // "Alpha" and "Omega" make 15-character headers: 32 blanks before.
  return Join({Area(PlainHeader("Alpha", 32)),
               {PlainFile("A.ZIP       ", "100b", "First file "),
                PlainFile("B.ZIP       ", "  2k", "Second file "),
                AreaTotal("2 files, 2,100 bytes")},
               Area(PlainHeader("Omega", 32)),
               {PlainFile("C.ZIP       ", "  1M", "Third file "),
                AreaTotal("1 file, 1,234,567 bytes")},
               GrandTotal("Total: 3 files in 2 areas, 1,236,667 bytes")});
}

Lines TwoAreasColourBody() {
  // The colour headers are 31 characters: 22 blanks before, in 76.
  return Join({Area(ColourHeader("Alpha", 22)),
               {ColourFile("A.ZIP       ", "100b", "First file "),
                ColourFile("B.ZIP       ", "  2k", "Second file "),
                AreaTotal("@0A@2 files, 2,100 bytes")},
               Area(ColourHeader("Omega", 22)),
               {ColourFile("C.ZIP       ", "  1M", "Third file "),
                AreaTotal("@0A@1 file, 1,234,567 bytes")},
               GrandTotal("@0F@Total: 3 files in 2 areas, 1,236,667 bytes")});
}

TEST(Totals, InEveryStyle) {
  const std::string plain = PlainListing(TwoAreasPlainBody());
  const std::string message =
      Crlf(Join({fixture::MessageBanner(), TwoAreasPlainBody(),
                 fixture::MessageCreditLine()}));
  // The grand total comes before the thanks section.
  const std::string colour = Crlf(
      Join({fixture::ColourBanner(), TwoAreasColourBody(),
            fixture::ColourThanks({"  Ole Brum  Kari Nordmann  "}),
            fixture::ColourCreditLine()}));
  fixture::ExpectJobListings(
      Crlf(TwoAreas()),
      {
          {"PLAIN.TXT", "FILE=PLAIN.TXT /TOTALS", plain},
          {"MESS.TXT", "FILE=MESS.TXT /MESS /TOTALS", message},
          {"COLOUR.TXT", "FILE=COLOUR.TXT /TOTALS /COLOUR /ACK", colour},
      });
}

// A file's bytes are its size field's number as the abbreviation reads it,
// 0 when unreadable, out of range or negative; the sums are 64-bit.
TEST(Totals, CountTheSizeFieldsNumber) {
  const struct {
    const char* name;
    Lines sizes;
    Lines sizeColumns;  // as the file lines show them
    const char* areaTotal;
    const char* grandTotal;
  } cases[] = {
      {"one byte",
       {"1"},
       {"  1b"},
       "1 file, 1 byte",
       "Total: 1 file in 1 area, 1 byte"},
      {"no bytes",
       {"0"},
       {"  0b"},
       "1 file, 0 bytes",
       "Total: 1 file in 1 area, 0 bytes"},
      {"a thousand is grouped",
       {"999", "1"},
       {"999b", "  1b"},
       "2 files, 1,000 bytes",
       "Total: 2 files in 1 area, 1,000 bytes"},
      {"2147483647 is the largest",
       {"2147483647"},
       {"2147"},
       "1 file, 2,147,483,647 bytes",
       "Total: 1 file in 1 area, 2,147,483,647 bytes"},
      {"2147483648 is out of range",
       {"2147483648", "5"},
       {"  0b", "  5b"},
       "2 files, 5 bytes",
       "Total: 2 files in 1 area, 5 bytes"},
      {"negative sizes count 0",
       {"-5", "-5,000", "7"},
       {" -5b", "-500", "  7b"},
       "3 files, 7 bytes",
       "Total: 3 files in 1 area, 7 bytes"},
      {"above 4 GiB",
       {"2147483647", "2147483647", "2147483647"},
       {"2147", "2147", "2147"},
       "3 files, 6,442,450,941 bytes",
       "Total: 3 files in 1 area, 6,442,450,941 bytes"},
      {"unreadable and hexadecimal",
       {"n/a", "$400", "12 345"},
       {"  0b", "  1k", "  0b"},
       "3 files, 1,024 bytes",
       "Total: 3 files in 1 area, 1,024 bytes"},
      // Columns 14-25 hold "1,500,000,00".
      {"the size field keeps 12 columns",
       {"1,500,000,000"},
       {"150M"},
       "1 file, 150,000,000 bytes",
       "Total: 1 file in 1 area, 150,000,000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines list = fixture::AreaStart("Alpha");
    Lines fileLines;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      std::string name = "F" + std::to_string(i + 1) + ".ZIP";
      list = Join({list, Entry(name, c.sizes[i], "File", "OLE BRUM")});
      fileLines.push_back(
          PlainFile(name + Blanks(12 - name.size()), c.sizeColumns[i], "File "));
    }
    ExpectListing(list, " /TOTALS",
                  PlainListing(Join({Area(PlainHeader("Alpha", 32)), fileLines,
                                     {AreaTotal(c.areaTotal)},
                                     GrandTotal(c.grandTotal)})));
  }
}

// An area's totals line stands under its last file line, wherever the walk
// leaves the area; an area that listed nothing has none.
TEST(Totals, WhereAreasEnd) {
  const std::string a = PlainFile("A.ZIP       ", "100b", "First file ");
  const std::string b = PlainFile("B.ZIP       ", "  2k", "Second file ");
  const struct {
    const char* name;
    Lines list;
    Lines body;
  } cases[] = {
      {"an area without files between two",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             fixture::AreaStart("Empty"), fixture::AreaStart("Omega"),
             Entry("B.ZIP", "2,000", "Second file", "OLE BRUM")}),
       Join({Area(PlainHeader("Alpha", 32)),
             {a, AreaTotal("1 file, 100 bytes")},
             Area(PlainHeader("Empty", 32)),
             Area(PlainHeader("Omega", 32)),
             {b, AreaTotal("1 file, 2,000 bytes")},
             GrandTotal("Total: 2 files in 2 areas, 2,100 bytes")})},
      {"the list ends after a later area's first line 1",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             fixture::AreaStart("Omega"),
             {Line1("B.ZIP", "2,000", "Second file")}}),
       Join({Area(PlainHeader("Alpha", 32)),
             {a, AreaTotal("1 file, 100 bytes")},
             Area(PlainHeader("Omega", 32)),
             {b, AreaTotal("1 file, 2,000 bytes")},
             GrandTotal("Total: 2 files in 2 areas, 2,100 bytes")})},
      {"a line 1 at the end after another entry is not listed",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             {Line1("B.ZIP", "2,000", "Second file")}}),
       Join({Area(PlainHeader("Alpha", 32)),
             {a, AreaTotal("1 file, 100 bytes")},
             GrandTotal("Total: 1 file in 1 area, 100 bytes")})},
      {"the list ends at a separator",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"), {kSeparator}}),
       Join({Area(PlainHeader("Alpha", 32)),
             {a, AreaTotal("1 file, 100 bytes")},
             GrandTotal("Total: 1 file in 1 area, 100 bytes")})},
      {"the list ends in an area's heading lines",
       Join({fixture::AreaStart("Alpha"),
             Entry("A.ZIP", "100", "First file", "OLE BRUM"),
             {kSeparator, "  Gamma", ""}}),
       Join({Area(PlainHeader("Alpha", 32)),
             {a, AreaTotal("1 file, 100 bytes")},
             Area(PlainHeader("Gamma", 32)),
             GrandTotal("Total: 1 file in 1 area, 100 bytes")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectListing(c.list, " /TOTALS", PlainListing(c.body));
  }
}

TEST(Totals, NothingListedMeansNoListing) {
  ScratchDir dir;
  EXPECT_TRUE(fixture::RunJobs(dir, Crlf(fixture::AreaStart("Empty")),
                               {"FILE=OUT.TXT /TOTALS /COLOUR"}, {}));
}

// ---------------------------------------------------------------------------
// Hidden areas.

// Alpha and Omega by Ole Brum, and between them "Sysop Only" by Kari
// Nordmann.
Lines ThreeAreas() {
  return Join({fixture::Preamble(), fixture::AreaStart("Alpha"),
               Entry("A.ZIP", "100", "First file", "OLE BRUM"),
               fixture::AreaStart("Sysop Only"),
               Entry("S.ZIP", "5,000", "Private file", "KARI NORDMANN"),
               fixture::AreaStart("Omega"),
               Entry("C.ZIP", "300", "Third file", "OLE BRUM")});
}

const std::string kFileA = PlainFile("A.ZIP       ", "100b", "First file ");
const std::string kFileS = PlainFile("S.ZIP       ", "  5k", "Private file ");
const std::string kFileC = PlainFile("C.ZIP       ", "300b", "Third file ");

// "Sysop Only" makes a 20-character header: 30 blanks on either side.
Lines SysopOnlyShown() {
  return Join({Area(PlainHeader("Alpha", 32)),
               {kFileA},
               Area(PlainHeader("Sysop Only", 30)),
               {kFileS},
               Area(PlainHeader("Omega", 32)),
               {kFileC}});
}
Lines SysopOnlyHidden() {
  return Join({Area(PlainHeader("Alpha", 32)),
               {kFileA},
               Area(PlainHeader("Omega", 32)),
               {kFileC}});
}

// The job "FILE=OUT.TXT" with header lines before it and more lines after
// it: the middle area is hidden or not, and the console names all three.
TEST(HiddenAreas, PatternsAndHideLines) {
  const struct {
    const char* name;
    Lines before;  // between INPUT= and the FILE= line
    Lines after;
    bool hidden;
  } cases[] = {
      {"exact", {"HIDE=Sysop Only"}, {}, true},
      {"case folded", {"HIDE=sYSOP oNLY"}, {}, true},
      {"star at the end", {"HIDE=Sysop*"}, {}, true},
      {"star for nothing", {"HIDE=Sysop Only*"}, {}, true},
      {"star inside", {"HIDE=S*y"}, {}, true},
      {"question mark", {"HIDE=Sysop?Only"}, {}, true},
      {"pattern trimmed", {"HIDE=   *only  "}, {}, true},
      {"one of several lines",
       {"HIDE=Games", "; staging", "HIDE=*Only"},
       {},
       true},
      {"prefix only", {"HIDE=Sysop"}, {}, false},
      {"question mark needs a character", {"HIDE=Sysop Only?"}, {}, false},
      {"inner blanks count", {"HIDE=Sysop  Only"}, {}, false},
      {"lower-case key", {"hide=Sysop*"}, {}, false},
      {"key after a blank", {" HIDE=Sysop*"}, {}, false},
      {"after the first FILE= line", {}, {"HIDE=Sysop*"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string log;
    ASSERT_TRUE(fixture::RunJobs(dir, Crlf(ThreeAreas()),
                                 Join({c.before, {"FILE=OUT.TXT"}, c.after}),
                                 {"OUT.TXT"}, &log));
    EXPECT_TRUE(
        SameBytes(PlainListing(c.hidden ? SysopOnlyHidden() : SysopOnlyShown()),
                  ReadFile(dir / "OUT.TXT")));
    EXPECT_EQ(AreasLogged(log), (Lines{"Alpha", "Sysop Only", "Omega"}));
  }
}

// An empty pattern would hide an area without a name: a HIDE= line that
// is empty once trimmed adds none.
TEST(HiddenAreas, EmptyPatternsAddNothing) {
  // The name line holds blanks only; "░▒▓█  █▓▒░" is 10 characters.
  const Lines list = Join({fixture::AreaStart(""),
                           Entry("A.ZIP", "100", "First file", "OLE BRUM")});
  const std::string shown =
      PlainListing(Join({Area(PlainHeader("", 35)), {kFileA}}));
  for (const char* hide : {"HIDE=", "HIDE=    ", "HIDE=?"}) {
    SCOPED_TRACE(hide);
    ScratchDir dir;
    ASSERT_TRUE(
        fixture::RunJobs(dir, Crlf(list), {hide, "FILE=OUT.TXT"}, {"OUT.TXT"}));
    EXPECT_TRUE(SameBytes(shown, ReadFile(dir / "OUT.TXT")));
  }
  ScratchDir dir;
  EXPECT_TRUE(
      fixture::RunJobs(dir, Crlf(list), {"HIDE=*", "FILE=OUT.TXT"}, {}));
}

TEST(HiddenAreas, AnywhereInTheHeader) {
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG",
            Crlf({"HIDE=Sysop*", "SYSOP=Lars Tvedt", "BBS=Nordlys BBS",
                  "INPUT=UPLOADS.LST", "FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", Crlf(ThreeAreas()));
  RunResult result = RunQxlst(dir.path(), {});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(
      SameBytes(PlainListing(SysopOnlyHidden()), ReadFile(dir / "OUT.TXT")));
}

// Hidden areas count nowhere; "/ALL" lists them like any other area.
TEST(HiddenAreas, CountNowhereUnlessAll) {
  ScratchDir dir;
  std::string log;
  ASSERT_TRUE(fixture::RunJobs(
      dir, Crlf(ThreeAreas()),
      {"HIDE=Sysop*", "FILE=PUBLIC.TXT /TOTALS", "FILE=ALL.TXT /ALL /TOTALS"},
      {"PUBLIC.TXT", "ALL.TXT"}, &log));
  EXPECT_TRUE(SameBytes(
      PlainListing(Join({Area(PlainHeader("Alpha", 32)),
                         {kFileA, AreaTotal("1 file, 100 bytes")},
                         Area(PlainHeader("Omega", 32)),
                         {kFileC, AreaTotal("1 file, 300 bytes")},
                         GrandTotal("Total: 2 files in 2 areas, 400 bytes")})),
      ReadFile(dir / "PUBLIC.TXT")));
  EXPECT_TRUE(SameBytes(
      PlainListing(
          Join({Area(PlainHeader("Alpha", 32)),
                {kFileA, AreaTotal("1 file, 100 bytes")},
                Area(PlainHeader("Sysop Only", 30)),
                {kFileS, AreaTotal("1 file, 5,000 bytes")},
                Area(PlainHeader("Omega", 32)),
                {kFileC, AreaTotal("1 file, 300 bytes")},
                GrandTotal("Total: 3 files in 3 areas, 5,400 bytes")})),
      ReadFile(dir / "ALL.TXT")));
  EXPECT_EQ(AreasLogged(log), (Lines{"Alpha", "Sysop Only", "Omega", "Alpha",
                                     "Sysop Only", "Omega"}));
}

// The operator's own upload is never thanked, so the only one to thank is
// in the hidden area: the public job has no thanks section, whatever the
// job before it credited.
TEST(HiddenAreas, OnlyCreditedUploaderHidden) {
  const Lines list =
      Join({fixture::AreaStart("Alpha"),
            Entry("A.ZIP", "100", "First file", "LARS TVEDT"),
            fixture::AreaStart("Sysop Only"),
            Entry("S.ZIP", "5,000", "Private file", "KARI NORDMANN")});
  ScratchDir dir;
  ASSERT_TRUE(fixture::RunJobs(
      dir, Crlf(list),
      {"HIDE=Sysop*", "FILE=ALL.TXT /ALL /ACK", "FILE=PUBLIC.TXT /COLOUR /ACK"},
      {"ALL.TXT", "PUBLIC.TXT"}));
  EXPECT_TRUE(SameBytes(Crlf(Join({fixture::PlainBanner(),
                                   Area(PlainHeader("Alpha", 32)),
                                   {kFileA},
                                   Area(PlainHeader("Sysop Only", 30)),
                                   {kFileS},
                                   fixture::PlainThanks({"  Kari Nordmann  "}),
                                   fixture::PlainCreditLine()})),
                        ReadFile(dir / "ALL.TXT")));
  EXPECT_TRUE(
      SameBytes(Crlf(Join({fixture::ColourBanner(),
                           Area(ColourHeader("Alpha", 22)),
                           {ColourFile("A.ZIP       ", "100b", "First file ")},
                           fixture::ColourCreditLine()})),
                ReadFile(dir / "PUBLIC.TXT")));
}

// A listing whose every file is hidden lists nothing and is deleted.
TEST(HiddenAreas, EverythingHiddenMeansNoListing) {
  ScratchDir dir;
  ASSERT_TRUE(fixture::RunJobs(
      dir, Crlf(ThreeAreas()),
      {"HIDE=*", "FILE=OUT.TXT /ACK /TOTALS", "FILE=ALL.TXT /ALL"},
      {"ALL.TXT"}));
  EXPECT_TRUE(
      SameBytes(PlainListing(SysopOnlyShown()), ReadFile(dir / "ALL.TXT")));
}

// A hidden area's entries are read three lines at a time like any other:
// its last entry has no line 3, so Omega's separator is read as that line
// and Omega's lines become entries of the hidden area, until Zeta's
// separator falls where a line 1 is due.
TEST(HiddenAreas, ReadLineForLineAsBefore) {
  const Lines list =
      Join({fixture::AreaStart("Alpha"),
            Entry("A.ZIP", "100", "First file", "OLE BRUM"),
            fixture::AreaStart("Sysop Only"),
            {Line1("S.ZIP", "5,000", "Private file"), Line2("KARI NORDMANN")},
            fixture::AreaStart("Omega"),
            Entry("C.ZIP", "300", "Third file", "OLE BRUM"),
            {""},
            fixture::AreaStart("Zeta"),
            Entry("Z.ZIP", "7", "Last file", "OLE BRUM")});
  ScratchDir dir;
  std::string log;
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(list),
                               {"HIDE=Sysop*", "FILE=OUT.TXT /ACK /TOTALS"},
                               {"OUT.TXT"}, &log));
  EXPECT_TRUE(
      SameBytes(Crlf(Join({fixture::PlainBanner(),
                           Area(PlainHeader("Alpha", 32)),
                           {kFileA, AreaTotal("1 file, 100 bytes")},
                           Area(PlainHeader("Zeta", 33)),  // 14 characters
                           {PlainFile("Z.ZIP       ", "  7b", "Last file "),
                            AreaTotal("1 file, 7 bytes")},
                           GrandTotal("Total: 2 files in 2 areas, 107 bytes"),
                           fixture::PlainThanks({"  Ole Brum  "}),
                           fixture::PlainCreditLine()})),
                ReadFile(dir / "OUT.TXT")));
  EXPECT_EQ(AreasLogged(log), (Lines{"Alpha", "Sysop Only", "Zeta"}));
}

// ---------------------------------------------------------------------------
// Option words: whole words after the path, in upper case.

TEST(OptionWords, TotalsNeedsTheWholeWord) {
  const Lines body = Join({Area(PlainHeader("Alpha", 32)),
                           {PlainFile("A.ZIP       ", "100b", "First file ")}});
  const Lines totals = Join({{AreaTotal("1 file, 100 bytes")},
                             GrandTotal("Total: 1 file in 1 area, 100 bytes")});
  const Lines thanks = fixture::PlainThanks({"  Ole Brum  "});
  const struct {
    const char* options;
    bool totals;
    bool thanks;
  } cases[] = {
      {" /TOTALS", true, false},
      {"  /TOTALS  ", true, false},
      {" unknown /TOTALS words", true, false},
      {" /TOTALS /TOTALS", true, false},
      {" /TOTAL", false, false},
      {" /totals", false, false},
      {" /TOTALSX", false, false},
      {" x/TOTALS", false, false},
      // One word, not /TOTALS; the older options still count anywhere.
      {" /TOTALS/ACK", false, true},
  };
  const Lines list = Join({fixture::AreaStart("Alpha"),
                           Entry("A.ZIP", "100", "First file", "OLE BRUM")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ExpectListing(list, c.options,
                  Crlf(Join({fixture::PlainBanner(), body,
                             c.totals ? totals : Lines{},
                             c.thanks ? thanks : Lines{},
                             fixture::PlainCreditLine()})));
  }
}

TEST(OptionWords, AllNeedsTheWholeWord) {
  const struct {
    const char* options;
    bool hidden;
  } cases[] = {
      {" /ALL", false}, {" unknown  /ALL", false}, {" /all", true},
      {" /ALLX", true}, {" x/ALL", true},          {" /ALL/TOTALS", true},
      {" ALL", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ScratchDir dir;
    ASSERT_TRUE(fixture::RunJobs(
        dir, Crlf(ThreeAreas()),
        {"HIDE=Sysop*", "FILE=OUT.TXT" + std::string(c.options)}, {"OUT.TXT"}));
    EXPECT_TRUE(
        SameBytes(PlainListing(c.hidden ? SysopOnlyHidden() : SysopOnlyShown()),
                  ReadFile(dir / "OUT.TXT")));
  }
}

// Without a blank the whole line after "FILE=" is the path.
TEST(OptionWords, InsideThePathCountNothing) {
  for (const char* path : {"SUB/TOTALS", "SUB/ALL"}) {
    SCOPED_TRACE(path);
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "SUB").c_str(), 0700), 0);
    ASSERT_TRUE(fixture::RunJobs(dir, Crlf(ThreeAreas()),
                                 {"HIDE=Sysop*", "FILE=" + std::string(path)},
                                 {"SUB"}));
    EXPECT_TRUE(
        SameBytes(PlainListing(SysopOnlyHidden()), ReadFile(dir / path)));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// A job's own areas ("/AREAS=") and its cap per area ("/MAX=").

namespace {

// Alpha with four files by three uploaders, Omega with one.
Lines FourAndOne() {
  return Join({fixture::Preamble(),
               fixture::AreaStart("Alpha"),
               Entry("A.ZIP", "100", "First file", "OLE BRUM"),
               Entry("B.ZIP", "2,000", "Second file", "OLE BRUM"),
               Entry("C.ZIP", "300", "Third file", "KARI NORDMANN"),
               Entry("D.ZIP", "400", "Fourth file", "INGRID LIEN"),
               fixture::AreaStart("Omega"),
               Entry("E.ZIP", "1,234,567", "Fifth file", "KARI NORDMANN")});
}

}  // namespace

// The files past the cap are counted on a line of their own, 18 blanks in
// like the totals and before them; the totals still count every file, and
// the thanks name only the uploaders of the files listed (not Ingrid Lien,
// whose one file is past the cap).
TEST(MostFiles, CountsTheOthersInEveryStyle) {
  const std::string a = PlainFile("A.ZIP       ", "100b", "First file ");
  const std::string b = PlainFile("B.ZIP       ", "  2k", "Second file ");
  const std::string c = PlainFile("C.ZIP       ", "300b", "Third file ");
  const std::string e = PlainFile("E.ZIP       ", "  1M", "Fifth file ");
  const std::string plain = PlainListing(Join(
      {Area(PlainHeader("Alpha", 32)),
       {a, b, AreaTotal("... and 2 more files"),
        AreaTotal("4 files, 2,800 bytes")},
       Area(PlainHeader("Omega", 32)),
       {e, AreaTotal("1 file, 1,234,567 bytes")},
       GrandTotal("Total: 5 files in 2 areas, 1,237,367 bytes")}));
  // Three of Alpha's: one more, singular.
  const std::string message = Crlf(Join(
      {fixture::MessageBanner(), Area(PlainHeader("Alpha", 32)),
       {a, b, c, AreaTotal("... and 1 more file")},
       Area(PlainHeader("Omega", 32)), {e},
       fixture::PlainThanks({"  Ole Brum  Kari Nordmann  "}),
       fixture::MessageCreditLine()}));
  const std::string colour = Crlf(Join(
      {fixture::ColourBanner(), Area(ColourHeader("Alpha", 22)),
       {ColourFile("A.ZIP       ", "100b", "First file "),
        ColourFile("B.ZIP       ", "  2k", "Second file "),
        AreaTotal("@0E@... and 2 more files"),
        AreaTotal("@0A@4 files, 2,800 bytes")},
       Area(ColourHeader("Omega", 22)),
       {ColourFile("E.ZIP       ", "  1M", "Fifth file "),
        AreaTotal("@0A@1 file, 1,234,567 bytes")},
       GrandTotal("@0F@Total: 5 files in 2 areas, 1,237,367 bytes"),
       fixture::ColourThanks({"  Ole Brum  Kari Nordmann  "}),
       fixture::ColourCreditLine()}));
  // A cap the areas stay under changes nothing.
  const std::string uncapped = PlainListing(Join(
      {Area(PlainHeader("Alpha", 32)),
       {a, b, c, PlainFile("D.ZIP       ", "400b", "Fourth file ")},
       Area(PlainHeader("Omega", 32)), {e}}));
  fixture::ExpectJobListings(
      Crlf(FourAndOne()),
      {
          {"PLAIN.TXT", "FILE=PLAIN.TXT /TOTALS /MAX=2", plain},
          {"MESS.TXT", "FILE=MESS.TXT /MESS /ACK /MAX=3", message},
          {"COLOUR.TXT", "FILE=COLOUR.TXT /MAX=2 /TOTALS /COLOUR /ACK",
           colour},
          {"ALL.TXT", "FILE=ALL.TXT /MAX=4", uncapped},
      });
}

// "/AREAS=" lists the areas that match a pattern without "!" and none with
// one, on top of HIDE=; every area is still read and shown on the console.
TEST(JobAreas, ListOnlyTheAreasTheirPatternsChoose) {
  const Lines list = Join(
      {fixture::Preamble(), fixture::AreaStart("Games"),
       Entry("CHESS.COM", "987", "Chess", "OLE BRUM"),
       fixture::AreaStart("Games Old"),
       Entry("PONG.COM", "512", "Pong", "OLE BRUM"),
       fixture::AreaStart("DOS Tools"),
       Entry("LIST.ZIP", "2,000", "Viewer", "OLE BRUM"),
       fixture::AreaStart("Sysop Tools"),
       Entry("SECRET.ZIP", "100", "Sysop's own", "OLE BRUM")});
  const std::string chess = PlainFile("CHESS.COM   ", "987b", "Chess ");
  const std::string viewer = PlainFile("LIST.ZIP    ", "  2k", "Viewer ");
  const std::string secret = PlainFile("SECRET.ZIP  ", "100b", "Sysop's own ");
  // "Games" makes a 15-character header, "DOS Tools" 19, "Sysop Tools" 21.
  const std::string chosen = PlainListing(
      Join({Area(PlainHeader("Games", 32)), {chess},
            Area(PlainHeader("DOS Tools", 30)), {viewer}}));
  const std::string withHidden = PlainListing(
      Join({Area(PlainHeader("DOS Tools", 30)), {viewer},
            Area(PlainHeader("Sysop Tools", 29)), {secret}}));
  ScratchDir dir;
  std::string log;
  ASSERT_TRUE(fixture::RunJobs(
      dir, Crlf(list),
      {"HIDE=Sysop*", "FILE=CHOSEN.TXT /AREAS=games*,!GAMES?OLD,Dos?Tools",
       "FILE=HIDDEN.TXT /AREAS=*Tools /ALL", "FILE=NONE.TXT /AREAS=Utilities"},
      {"CHOSEN.TXT", "HIDDEN.TXT"}, &log));
  EXPECT_TRUE(SameBytes(chosen, ReadFile(dir / "CHOSEN.TXT")));
  EXPECT_TRUE(SameBytes(withHidden, ReadFile(dir / "HIDDEN.TXT")));
  const Lines areas = {"Games", "Games Old", "DOS Tools", "Sysop Tools"};
  EXPECT_EQ(AreasLogged(log), Join({areas, areas, areas}));
}

// The JSON document lists the areas of "/AREAS=" alone, every file of
// them: data files ignore "/MAX=".
TEST(JobAreas, ChooseTheJsonDocumentsAreasWhichIgnoresTheCap) {
  ScratchDir dir;
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(FourAndOne()),
                               {"FILE=NEW.JSN /JSON /AREAS=alpha /MAX=1"},
                               {"NEW.JSN"}));
  const std::string json = ReadFile(dir / "NEW.JSN");
  for (const char* name :
       {"\"Alpha\"", "\"A.ZIP\"", "\"B.ZIP\"", "\"C.ZIP\"", "\"D.ZIP\""}) {
    EXPECT_NE(json.find(std::string("\"name\": ") + name), std::string::npos)
        << name;
  }
  EXPECT_EQ(json.find("Omega"), std::string::npos);
  EXPECT_EQ(json.find("E.ZIP"), std::string::npos);
  EXPECT_EQ(json.find("more"), std::string::npos);
}
