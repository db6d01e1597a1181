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

}  // namespace
