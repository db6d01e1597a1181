/*
 * Checks that a number prints with a comma between groups of three digits, up to the largest
 * 64-bit value, and that sizes counted into an area add up past 32 bits.
 */
#include "listing/totals.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Totals, GroupedDecimal) {
  const struct {
    std::uint64_t n;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {4294967296, "4,294,967,296"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(GroupedDecimal(c.n), c.expected);
  }
}

// Negative sizes add nothing, but the file still counts.
TEST(Totals, CountFile) {
  AreaTotals area;
  CountFile(area, -5);
  // Three times 2,147,483,647 is 6,442,450,941, which a 32-bit sum could not hold.
  CountFile(area, INT32_MAX);
  CountFile(area, INT32_MAX);
  CountFile(area, INT32_MAX);
  EXPECT_EQ(area.files, 4u);
  EXPECT_EQ(area.bytes, 6442450941u);  // above 4 GiB
}

}  // namespace
