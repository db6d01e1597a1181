// End-to-end listings with the operator's controls: totals under each area
// and for the whole listing ("/TOTALS"), and the option words that switch
// them on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::Blanks;
using fixture::ColourFile;
using fixture::Entry;
using fixture::Join;
using fixture::kColourBack;
using fixture::kColourFront;
using fixture::kPlainBack;
using fixture::kPlainFront;
using fixture::kSeparator;
using fixture::Line1;
using fixture::Lines;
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

std::string PlainListing(const Lines& body) {
  return Crlf(Join({fixture::PlainBanner(), body, fixture::PlainCreditLine()}));
}

// Runs the one job "FILE=OUT.TXT" plus options on list and checks the
// listing it leaves.
void ExpectListing(const Lines& list, std::string_view options,
                   const std::string& expected) {
  ScratchDir dir;
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(list),
                               {"FILE=OUT.TXT" + std::string(options)},
                               {"OUT.TXT"}));
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "OUT.TXT")));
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
  const struct {
    const char* file;
    const char* jobLine;
    const std::string& expected;
  } jobs[] = {
      {"PLAIN.TXT", "FILE=PLAIN.TXT /TOTALS", plain},
      {"MESS.TXT", "FILE=MESS.TXT /MESS /TOTALS", message},
      {"COLOUR.TXT", "FILE=COLOUR.TXT /TOTALS /COLOUR /ACK", colour},
  };
  ScratchDir dir;
  Lines jobLines, files;
  for (const auto& job : jobs) {
    jobLines.push_back(job.jobLine);
    files.push_back(job.file);
  }
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(TwoAreas()), jobLines, files));
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.jobLine);
    EXPECT_TRUE(SameBytes(job.expected, ReadFile(dir / job.file)));
  }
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
      {"one byte", {"1"}, {"  1b"}, "1 file, 1 byte",
       "Total: 1 file in 1 area, 1 byte"},
      {"no bytes", {"0"}, {"  0b"}, "1 file, 0 bytes",
       "Total: 1 file in 1 area, 0 bytes"},
      {"a thousand is grouped", {"999", "1"}, {"999b", "  1b"},
       "2 files, 1,000 bytes", "Total: 2 files in 1 area, 1,000 bytes"},
      {"2147483647 is the largest", {"2147483647"}, {"2147"},
       "1 file, 2,147,483,647 bytes",
       "Total: 1 file in 1 area, 2,147,483,647 bytes"},
      {"2147483648 is out of range", {"2147483648", "5"}, {"  0b", "  5b"},
       "2 files, 5 bytes", "Total: 2 files in 1 area, 5 bytes"},
      {"negative sizes count 0", {"-5", "-5,000", "7"},
       {" -5b", "-500", "  7b"}, "3 files, 7 bytes",
       "Total: 3 files in 1 area, 7 bytes"},
      {"above 4 GiB", {"2147483647", "2147483647", "2147483647"},
       {"2147", "2147", "2147"}, "3 files, 6,442,450,941 bytes",
       "Total: 3 files in 1 area, 6,442,450,941 bytes"},
      {"unreadable and hexadecimal", {"n/a", "$400", "12 345"},
       {"  0b", "  1k", "  0b"}, "3 files, 1,024 bytes",
       "Total: 3 files in 1 area, 1,024 bytes"},
      // Columns 14-25 hold "1,500,000,00".
      {"the size field keeps 12 columns", {"1,500,000,000"}, {"150M"},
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

// Without a blank the whole line after "FILE=" is the path.
TEST(OptionWords, InsideThePathCountNothing) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "SUB").c_str(), 0700), 0);
  const Lines list = Join({fixture::AreaStart("Alpha"),
                           Entry("A.ZIP", "100", "First file", "OLE BRUM")});
  ASSERT_TRUE(
      fixture::RunJobs(dir, Crlf(list), {"FILE=SUB/TOTALS"}, {"SUB"}));
  EXPECT_TRUE(SameBytes(
      PlainListing(Join({Area(PlainHeader("Alpha", 32)),
                         {PlainFile("A.ZIP       ", "100b", "First file ")}})),
      ReadFile(dir / "SUB/TOTALS")));
}

}  // namespace
