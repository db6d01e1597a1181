// The size abbreviation as it stands in a listing, end to end.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::Blanks;
using fixture::Lines;

// The listing gives the size four columns: the abbreviation padded on the
// left to four, then cut to four, so five characters lose the unit.
TEST(SizeAbbreviation, FourColumnsInTheListing) {
  const struct {
    const char* field;  // as written in columns 14-25 (or further)
    const char* column;
  } cases[] = {
      {"999", "999b"},
      {"1000", "1000"},
      {"1,001", "  1k"},
      {"45,678", " 45k"},
      {"1,000,000", "1000"},
      {"1,000,001", "  1M"},
      {"12,345,678", " 12M"},
      {"999,999,999", "999M"},
      {"1,500,000,000", "150M"},  // the field holds 12 characters
      {"2147483648", "  0b"},
      {"$400", "  1k"},
      {"+5", "  5b"},
      {"", "  0b"},
      {"n/a", "  0b"},
      {"12 345", "  0b"},
      {"-5", " -5b"},
      {"-5,000", "-500"},
      {"-123,456", "-123"},
      {"$FFFFFFFF", " -1b"},
  };
  Lines list = fixture::AreaStart("Sizes");
  Lines body;
  int number = 0;
  for (const auto& c : cases) {
    std::string name = "F" + std::to_string(++number) + ".ZIP";
    std::string description = std::string("size [") + c.field + "]";
    Lines entry = fixture::Entry(name, c.field, description, "KARI NORDMANN");
    list.insert(list.end(), entry.begin(), entry.end());
    name.resize(12, ' ');
    body.push_back(fixture::PlainFile(name, c.column, description + " "));
  }
  ScratchDir dir;
  ASSERT_TRUE(fixture::RunJobs(dir, Crlf(list), {"FILE=OUT.TXT"}, {"OUT.TXT"}));
  // "░▒▓█ Sizes █▓▒░" is 15 characters: 32 blanks before, 33 after.
  Lines expected = fixture::Join({fixture::PlainBanner(),
                                  {"",
                                   Blanks(32) + fixture::kPlainFront + "Sizes" +
                                       fixture::kPlainBack + Blanks(33),
                                   ""},
                                  body,
                                  fixture::PlainCreditLine()});
  EXPECT_TRUE(SameBytes(Crlf(expected), ReadFile(dir / "OUT.TXT")));
}

}  // namespace
