#include "listing/size_abbreviation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SizeCase {
  const char* field;
  const char* expected;
};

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
      {"-2147483648", "0b"},  // its magnitude is out of range
      {"+2147483648", "0b"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(AbbreviateSize(c.field).View(), c.expected);
  }
}

}  // namespace
