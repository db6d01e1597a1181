// End-to-end thanks sections: who is named, how often, in which case and
// how the names are wrapped into lines.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::Blanks;
using fixture::Join;
using fixture::kPlainBack;
using fixture::kPlainFront;
using fixture::Line1;
using fixture::Line2;
using fixture::Lines;

// One area, "Alpha", with one upload per line 2 given (each line 2 ending
// before column 41, so every description is "Upload" and the joining
// blank).
Lines UploadList(const Lines& line2s) {
  Lines list = fixture::AreaStart("Alpha");
  for (const std::string& line2 : line2s) {
    list.insert(list.end(), {Line1("UP.ZIP", "1,234", "Upload"), line2, ""});
  }
  return list;
}

// The body of UploadList in the plain style; "░▒▓█ Alpha █▓▒░" is 15
// characters, so 32 blanks go before it and 33 after.
Lines PlainBody(std::size_t uploads) {
  Lines body = {
      "", Blanks(32) + kPlainFront + "Alpha" + kPlainBack + Blanks(33), ""};
  body.insert(body.end(), uploads,
              fixture::PlainFile("UP.ZIP      ", "  1k", "Upload "));
  return body;
}

Lines ColourBody(std::size_t uploads) {
  // 31 characters with the codes: 11 + 22 blanks before, 23 after.
  Lines body = {"",
                Blanks(11 + 22) + fixture::kColourFront + "Alpha" +
                    fixture::kColourBack + Blanks(23),
                ""};
  body.insert(body.end(), uploads,
              fixture::ColourFile("UP.ZIP      ", "  1k", "Upload "));
  return body;
}

std::string PlainListingWithThanks(std::size_t uploads,
                                   const Lines& namesLines) {
  return Crlf(
      Join({fixture::PlainBanner(), PlainBody(uploads),
            fixture::PlainThanks(namesLines), fixture::PlainCreditLine()}));
}

std::size_t Occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// Names of known lengths for the wrapping cases.
const std::string k23a = "BARTHOLOMEW FITZGERALDS";  // 23
const std::string k23b = "CHRISTOPHER WORTHINGTON";  // 23
const std::string k23c = "ALEXANDRA KONSTANTINOVA";  // 23
const std::string k23d = "MAXIMILIAN OBERHAUSERER";  // 23
const std::string k12a = "OLE BRUMMSEN";             // 12
const std::string k12b = "PER AASENSEN";             // 12
const std::string k22 = "MARGRETHE ANDERSSONSEN";    // 22

TEST(Acknowledgements, NamesAndTheirLines) {
  const struct {
    const char* name;
    Lines line2s;
    Lines namesLines;
  } cases[] = {
      {"one uploader several times, then another",
       {Line2("JOHN DOE"), Line2("JOHN DOE"), Line2("MARY SMITH"),
        Line2("JOHN DOE")},
       {"  John Doe  Mary Smith  "}},
      {"names differing only in case",
       {Line2("JOHN DOE"), Line2("John Doe"), Line2("JOHN DOE")},
       {"  John Doe  John Doe  "}},
      {"trailing blanks make another name",
       {Line2("JOHN DOE"), Blanks(16) + "JOHN DOE"},
       {"  John Doe  John Doe  "}},
      // The second blank follows a blank and starts no word.
      {"two inner blanks", {Line2("JOHN  DOE")}, {"  John  doe  "}},
      {"all-blank uploader field",
       {Line2("KARI NORDMANN"), Line2(""), Line2("OLE BRUM"), Line2("")},
       {"  Kari Nordmann    Ole Brum  "}},
      {"blank field and empty line 2 are two names",
       {Line2(""), "", Line2(""), ""},
       {"      "}},
      {"accented letters keep their case",
       {Line2("\x8FSE BR\x8FTEN"), Line2("\x8ENGSTR\x99M")},
       {"  \x8Fse Br\x8Ften  \x8Engstr\x99m  "}},
      {"the operator's name in mixed case only",
       {Line2("Lars Tvedt")},
       {"  Lars Tvedt  "}},
      {"a single upload", {Line2("SIGRID HAUG")}, {"  Sigrid Haug  "}},
      // 23 + 2 three times is 75; a fourth needs 23 + 75 + 1 > 76.
      {"23-character names, three to a line",
       {Line2(k23a), Line2(k23b), Line2(k23c), Line2(k23a), Line2(k23d)},
       {"  Bartholomew Fitzgeralds  Christopher Worthington  "
        "Alexandra Konstantinova  ",
        "  Maximilian Oberhauserer  "}},
      // After 25 + 14 + 14 = 53 characters, a name of 22 still fits
      // (22 + 53 + 1 = 76) and makes a line of 79 characters.
      {"last name that fits",
       {Line2(k23a), Line2(k12a), Line2(k12b), Line2(k22)},
       {"  Bartholomew Fitzgeralds  Ole Brummsen  Per Aasensen  "
        "Margrethe Anderssonsen  "}},
      {"first name that wraps",
       {Line2(k23a), Line2(k12a), Line2(k12b), Line2(k23b)},
       {"  Bartholomew Fitzgeralds  Ole Brummsen  Per Aasensen  ",
        "  Christopher Worthington  "}},
      // The marker text never prints; padded to 23 it is another name.
      {"the duplicate marker",
       {Line2("KARI NORDMANN"), Blanks(16) + "NULL$$QXLST$$TMP",
        Line2("OLE BRUM"), Line2("NULL$$QXLST$$TMP"),
        Blanks(16) + "NULL$$QXLST$$TMP"},
       {"  Kari Nordmann  Ole Brum  Null$$qxlst$$tmp  "}},
      {"only the duplicate marker", {Blanks(16) + "NULL$$QXLST$$TMP"}, {"  "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_TRUE(fixture::RunJobs(dir, Crlf(UploadList(c.line2s)),
                                 {"FILE=OUT.TXT /ACK"}, {"OUT.TXT"}));
    EXPECT_TRUE(SameBytes(PlainListingWithThanks(c.line2s.size(), c.namesLines),
                          ReadFile(dir / "OUT.TXT")));
  }
}

TEST(Acknowledgements, EveryStyleAndJob) {
  const Lines line2s = {Line2("KARI NORDMANN"), Line2("LARS TVEDT"),
                        Line2("OLE BRUM"), Line2("KARI NORDMANN")};
  const Lines names = {"  Kari Nordmann  Ole Brum  "};
  const std::size_t uploads = line2s.size();
  const std::string plain = PlainListingWithThanks(uploads, names);
  const std::string colour =
      Crlf(Join({fixture::ColourBanner(), ColourBody(uploads),
                 fixture::ColourThanks(names), fixture::ColourCreditLine()}));
  const std::string message =
      Crlf(Join({fixture::MessageBanner(), PlainBody(uploads),
                 fixture::PlainThanks(names), fixture::MessageCreditLine()}));
  const std::string noThanks =
      Crlf(Join({fixture::PlainBanner(), PlainBody(uploads),
                 fixture::PlainCreditLine()}));
  const struct {
    const char* file;
    const char* jobLine;
    const std::string& expected;
  } jobs[] = {
      {"PLAIN.TXT", "FILE=PLAIN.TXT /ACK", plain},
      {"NOACK.TXT", "FILE=NOACK.TXT", noThanks},
      {"COLOUR.TXT", "FILE=COLOUR.TXT /ACK /COLOUR", colour},
      {"MESS.TXT", "FILE=MESS.TXT /ACK/MESS", message},
      {"AGAIN.TXT", "FILE=AGAIN.TXT /ACK", plain},
  };
  ScratchDir dir;
  Lines jobLines, files;
  for (const auto& job : jobs) {
    jobLines.push_back(job.jobLine);
    files.push_back(job.file);
  }
  std::string log;
  ASSERT_TRUE(
      fixture::RunJobs(dir, Crlf(UploadList(line2s)), jobLines, files, &log));
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.jobLine);
    EXPECT_TRUE(SameBytes(job.expected, ReadFile(dir / job.file)));
  }
  // Off a terminal the log has one line per thanks section.
  EXPECT_EQ(Occurrences(log, "Processing Upload List..."), 4u);
}

// With nobody credited there is no section, "/ACK" or not.
TEST(Acknowledgements, OnlyTheOperatorsUploads) {
  const Lines line2s = {Line2("LARS TVEDT"), Line2("LARS TVEDT", "more")};
  ScratchDir dir;
  std::string log;
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(UploadList(line2s)),
                               {"FILE=OUT.TXT /ACK"}, {"OUT.TXT"}, &log));
  EXPECT_EQ(Occurrences(log, "Processing Upload List..."), 0u);
  Lines body = PlainBody(0);
  body.push_back(fixture::PlainFile("UP.ZIP      ", "  1k", "Upload "));
  body.push_back(fixture::PlainFile("UP.ZIP      ", "  1k", "Upload more"));
  EXPECT_TRUE(SameBytes(
      Crlf(Join({fixture::PlainBanner(), body, fixture::PlainCreditLine()})),
      ReadFile(dir / "OUT.TXT")));
}

// Far more uploaders than a fixed table of 2000 would hold, each uploading
// twice (the second time in reverse order), with the operator in between:
// each name prints once, in the order of first upload.
TEST(Acknowledgements, ThousandsOfUploaders) {
  constexpr int kUploaders = 2500;
  // "CALLER 17 ZZZZZ": up to 23 characters, with a trailing blank when no
  // Z follows; proper case makes it "Caller 17 Zzzzz".
  auto field = [](int i) {
    return "CALLER " + std::to_string(i) + " " + std::string(i % 12, 'Z');
  };
  auto printed = [](int i) {
    int z = i % 12;
    return "Caller " + std::to_string(i) +
           (z == 0 ? std::string() : " Z" + std::string(z - 1, 'z'));
  };
  Lines line2s;
  for (int i = 1; i <= kUploaders; ++i) line2s.push_back(Line2(field(i)));
  for (int i = kUploaders; i >= 1; --i) {
    line2s.push_back(Line2(field(i)));
    if (i % 100 == 0) line2s.push_back(Line2("LARS TVEDT"));
  }

  // The wrapping rule: a name moves to a new line when its length, the
  // characters already on the line after the indent and one more exceed 76.
  Lines namesLines;
  std::string line = "  ";
  std::size_t onLine = 0;
  for (int i = 1; i <= kUploaders; ++i) {
    std::string name = printed(i);
    if (name.size() + onLine + 1 > 76) {
      namesLines.push_back(line);
      line = "  ";
      onLine = 0;
    }
    line += name + "  ";
    onLine += name.size() + 2;
  }
  namesLines.push_back(line);

  ScratchDir dir;
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(UploadList(line2s)),
                               {"FILE=OUT.TXT /ACK"}, {"OUT.TXT"}));
  EXPECT_TRUE(SameBytes(PlainListingWithThanks(line2s.size(), namesLines),
                        ReadFile(dir / "OUT.TXT")));
}

}  // namespace
