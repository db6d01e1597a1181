#include "listing/size_abbreviation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct SizeCase {
  const char* field;
  const char* expected;
};

// The list gives the size field 12 columns, and a field of that width has
// a reader of its own: blanks around a field must not change its reading.
void ExpectSameIn12Columns(const SizeCase& c) {
  std::string field = c.field;
  if (field.size() > 12) return;
  std::size_t room = 12 - field.size();
  for (std::size_t before : {room, std::size_t{0}, room / 2}) {
    std::string wide =
        std::string(before, ' ') + field + std::string(room - before, ' ');
    EXPECT_EQ(AbbreviateSize(wide).View(), c.expected) << "[" << wide << "]";
  }
}

TEST(SizeAbbreviation, ScalesByDecimalUnits) {
  const SizeCase cases[] = {
      {"999", "999b"},
      {"1000", "1000b"},  // strict test: stays in bytes
      {"1,001", "1k"},
      {"1999", "1k"},
      {"45,678", "45k"},
      {"999,999", "999k"},
      {"1,000,000", "1000k"},
      {"1,000,001", "1M"},
      {"12,345,678", "12M"},
      {"999,999,999", "999M"},
      {"1,000,000,000", "1000M"},  // scaled once only
      {"2,000,000,000", "2000M"},
      {"1,500,000,00", "150M"},
      {"0", "0b"},
      {"-5", "-5b"},
      {"-1001", "-1001b"},  // negatives always stay in bytes
      {"-5,000", "-5000b"},
      {"-1,000,001", "-1000001b"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(AbbreviateSize(c.field).View(), c.expected);
    ExpectSameIn12Columns(c);
  }
}

TEST(SizeAbbreviation, ReadsSignsAndBlanks) {
  const SizeCase cases[] = {
      {"+5", "5b"},
      {"-0", "0b"},
      {"+0", "0b"},
      {"+", "0b"},
      {"-", "0b"},
      {"--5", "0b"},
      {"+-5", "0b"},
      {"- 5", "0b"},
      {"5-", "0b"},
      {"   45,678  ", "45k"},  // trimmed before the commas go
      {" ,5", "5b"},
      {", 5", "5b"},  // the blank left after the comma leads: allowed
      {",,, -7", "-7b"},
      {"5 ,", "0b"},  // the blank left after the comma trails: refused
      {"12 345", "0b"},
      {"1,2,3,4", "1k"},
      {",", "0b"},
      {"5,", "5b"},
      {"", "0b"},
      {"n/a", "0b"},
      {"1.5", "0b"},
      {"1e3", "0b"},
      {"\t5", "0b"},  // a tab is no blank
      {"5\t", "0b"},
      {"0000000000005", "5b"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(AbbreviateSize(c.field).View(), c.expected);
    ExpectSameIn12Columns(c);
  }
}

TEST(SizeAbbreviation, ReadsHexadecimal) {
  const SizeCase cases[] = {
      {"$400", "1k"},
      {"$3E8", "1000b"},
      {"$3e9", "1k"},
      {"$ff", "255b"},
      {"$Ff", "255b"},
      {"-$10", "-16b"},
      {"+$10", "16b"},
      {"-$3E8", "-1000b"},
      {"$FFFFFFFF", "-1b"},  // two's complement
      {"$ffffffff", "-1b"},
      {"-$FFFFFFFF", "1b"},
      {"$80000000", "-2147483648b"},
      {"$7FFFFFFF", "2147M"},
      {"$000000001", "1b"},  // leading zeros are not significant
      {"$00000000FFFFFFFF", "-1b"},
      {"$100000000", "0b"},  // nine significant digits
      {"$1FFFFFFFF", "0b"},
      {"$", "0b"},
      {"+$", "0b"},
      {"-$", "0b"},
      {"$G", "0b"},
      {"$12G", "0b"},
      {"$ 10", "0b"},
      {"$-10", "0b"},
      {"$$10", "0b"},
      {"0x10", "0b"},
      {"10$", "0b"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(AbbreviateSize(c.field).View(), c.expected);
    ExpectSameIn12Columns(c);
  }
}

TEST(SizeAbbreviation, DecimalRange) {
  const SizeCase cases[] = {
      {"2147483647", "2147M"},
      {"00002147483647", "2147M"},
      {"2147483648", "0b"},
      {"2147483649", "0b"},  // not wrapped round to a negative
      {"4294967297", "0b"},  // not wrapped round to 1
      {"99999999999", "0b"},
      {"-2147483647", "-2147483647b"},
      {"999999999999", "0b"},  // twelve digits, out of range
      {"2,147,483,647", "2147M"},
      {"-2147483648", "0b"},  // its magnitude is out of range
      {"+2147483648", "0b"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(AbbreviateSize(c.field).View(), c.expected);
    ExpectSameIn12Columns(c);
  }
}

// The four columns of a listing: the abbreviation with blanks in front up
// to four, or its first four characters.
TEST(SizeAbbreviation, SizeColumnIsTheAbbreviationInFourColumns) {
  auto expectColumn = [](std::int32_t bytes) {
    std::string want(AbbreviateBytes(bytes).View());
    if (want.size() < 4) want.insert(0, 4 - want.size(), ' ');
    ASSERT_EQ(SizeColumn(bytes).View(), want.substr(0, 4)) << bytes;
  };
  // Every value around each change of unit or of the number of digits.
  for (std::int64_t edge : {0, 10, 100, 1000, 10000, 100000, 1000000,
                            10000000, 100000000, 1000000000}) {
    for (std::int64_t n = edge - 1100; n <= edge + 1100; ++n) {
      expectColumn(static_cast<std::int32_t>(n));
    }
  }
  for (std::int64_t n = -2147483648LL; n <= 2147483647LL; n += 65537) {
    expectColumn(static_cast<std::int32_t>(n));
  }
  for (std::int32_t n : {-2147483647 - 1, -1, 2147483647, 2147000000}) {
    expectColumn(n);
  }
  EXPECT_EQ(SizeColumn(45678).View(), " 45k");
  EXPECT_EQ(SizeColumn(1000).View(), "1000");
  EXPECT_EQ(SizeColumn(2147483647).View(), "2147");
}

// A field of the list's 12 columns has readers of its own; one blank more
// sends the same field through the general reader, which must agree. The
// fields are the board's forms at every width, and random mixtures of the
// bytes that matter.
TEST(SizeAbbreviation, TwelveColumnFieldsReadAsTheGeneralReaderReads) {
  auto expectSame = [](const std::string& field) {
    ASSERT_EQ(field.size(), 12u);
    ASSERT_EQ(ReadSizeNumber(field), ReadSizeNumber(field + " ")) << "[" << field << "]";
    ASSERT_EQ(ReadSizeField(field), ReadSizeField(field + " ")) << "[" << field << "]";
  };
  for (std::uint64_t n : {0ull, 7ull, 999ull, 1000ull, 65535ull, 1234567ull,
                          999999999ull, 2147483647ull, 2147483648ull,
                          99999999999ull, 999999999999ull}) {
    std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    for (const std::string& form : {digits, grouped}) {
      if (form.size() > 12) continue;
      for (std::size_t before = 0; before <= 12 - form.size(); ++before) {
        expectSame(std::string(before, ' ') + form +
                   std::string(12 - form.size() - before, ' '));
      }
    }
  }
  std::uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(seed >> 33);
  };
  const std::string kBytes = "  ,,0123456789x-$";
  for (int round = 0; round < 200000; ++round) {
    std::string field(12, ' ');
    // Blanks in front, then mostly digits and commas, as a board writes.
    std::size_t start = next() % 13;
    for (std::size_t i = start; i < 12; ++i) {
      unsigned pick = next() % 64;
      field[i] = pick < 50 ? static_cast<char>('0' + pick % 10)
                           : kBytes[pick % kBytes.size()];
    }
    expectSame(field);
  }
}

struct PersonSizeCase {
  std::int64_t bytes;
  const char* text;
};

// Units of 1000 as the listing's column counts them; tenths below 10 of a
// unit, cut rather than rounded, so that a unit never reaches 1000 and a
// size is never more than the file has.
TEST(PersonSize, GivesUnitsOfAThousandWithTenthsBelowTen) {
  const PersonSizeCase cases[] = {
      {0, "0 B"},
      {-5, "0 B"},
      {1, "1 B"},
      {999, "999 B"},
      {1000, "1.0 KB"},
      {1999, "1.9 KB"},
      {2048, "2.0 KB"},
      {9999, "9.9 KB"},
      {10000, "10 KB"},
      {312874, "312 KB"},
      {999999, "999 KB"},
      {1000000, "1.0 MB"},
      {1234567, "1.2 MB"},
      {1999999, "1.9 MB"},
      {45000000, "45 MB"},
      {999999999, "999 MB"},
      {2147483647, "2.1 GB"},
      {999999999999, "999 GB"},
      {1000000000000, "1.0 TB"},
      {123456789012345678, "123456 TB"},
  };
  for (const PersonSizeCase& c : cases) {
    EXPECT_EQ(PersonSize(c.bytes), c.text) << c.bytes;
  }
}

}  // namespace
