// The RFC 3339 spelling of the run's UTC seconds, which the JSON document
// and the Atom feed date their contents with.
#include <gtest/gtest.h>

#include "support/utc_time.h"

namespace {

struct TimeCase {
  UtcSeconds time;
  const char* text;
};

TEST(Rfc3339, SpellsEveryFieldInFixedWidthUtc) {
  const TimeCase cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      // One second into a day, hour and minute one digit each.
      {86400 + 3600 + 60 + 1, "1970-01-02T01:01:01Z"},
      // 30 years of 365 days and 7 leap days: the leap day of 2000.
      {(30 * 365 + 7 + 59) * 86400LL, "2000-02-29T00:00:00Z"},
      {(30 * 365 + 7 + 60) * 86400LL - 1, "2000-02-29T23:59:59Z"},
      // The last second of 2024: 55 years with 14 leap days, less one.
      {(55 * 365 + 14) * 86400LL - 1, "2024-12-31T23:59:59Z"},
      // The second before 1970, and the first of a year of five digits
      // (8030 years of 365 days and 1947 leap days).
      {-1, "1969-12-31T23:59:59Z"},
      {(8030 * 365 + 1947) * 86400LL, "10000-01-01T00:00:00Z"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Rfc3339(c.time), c.text);
  }
}

struct SourceDateCase {
  const char* value;  // nullptr: not set
  SourceDate::Kind kind;
  UtcSeconds time;
};

// Decimal digits alone, as reproducible builds define the variable; an
// empty value is no value.
TEST(SourceDate, TakesDecimalDigitsAloneUpToTheEndOf9999) {
  using K = SourceDate::Kind;
  const SourceDateCase cases[] = {
      {nullptr, K::kUnset, 0},
      {"", K::kUnset, 0},
      {"0", K::kTime, 0},
      {"1798093800", K::kTime, 1798093800},
      {"007", K::kTime, 7},
      {"253402300799", K::kTime, 253402300799},
      {"253402300800", K::kMalformed, 0},
      {"99999999999999999999999", K::kMalformed, 0},
      {" 5", K::kMalformed, 0},
      {"5 ", K::kMalformed, 0},
      {"+5", K::kMalformed, 0},
      {"-1", K::kMalformed, 0},
      {"abc", K::kMalformed, 0},
      {"1e9", K::kMalformed, 0},
      {"0x10", K::kMalformed, 0},
      {"1.5", K::kMalformed, 0},
      {"\xD9\xA5", K::kMalformed, 0},  // an Arabic-Indic five
  };
  for (const SourceDateCase& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    const SourceDate date = SourceDateOf(c.value);
    EXPECT_EQ(date.kind, c.kind);
    EXPECT_EQ(date.time, c.time);
    EXPECT_EQ(date.value, c.kind == K::kMalformed ? c.value : "");
  }
}

}  // namespace
