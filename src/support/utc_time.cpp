/*
 * Spells a count of UTC seconds as RFC 3339 text, and reads such a count from a decimal string.
 * The spelling is appended, so what the caller's string already holds stays; bad input to the
 * parser comes back as a kind, with its text kept.
 */
#include "support/utc_time.h"

#include <chrono>
#include <cstdio>

namespace {

// value's last digits at out, zero-padded.
void PutDigits(char* out, int value, int digits) {
  // Filled from the right: 7 in two places gives "07", and higher digits that do not fit are
  // dropped.
  for (int i = digits - 1; i >= 0; --i, value /= 10) {
    out[i] = static_cast<char>('0' + value % 10);
  }
}

}  // namespace

void AppendRfc3339(std::string& out, UtcSeconds time) {
  using namespace std::chrono;
  sys_seconds at{seconds{time}};
  // Floor, not truncation, keeps the time of day non-negative before 1970: -1 gives 1969-12-31 and
  // 23:59:59.
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss clock{at - day};
  const int year = static_cast<int>(date.year());
  const int month = static_cast<int>(static_cast<unsigned>(date.month()));
  const int dayOfMonth = static_cast<int>(static_cast<unsigned>(date.day()));
  const int hours = static_cast<int>(clock.hours().count());
  const int minutes = static_cast<int>(clock.minutes().count());
  const int secs = static_cast<int>(clock.seconds().count());
  if (year < 0 || year > 9999) {
    // A year of other than four digits, which no run's clock gives.
    char text[40];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ",
                          year, month, dayOfMonth, hours, minutes, secs);
    out.append(text, static_cast<std::size_t>(n));
    return;
  }
  // Exactly 20 characters without a terminating null, hence the append by size.
  char text[20] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                   'T', '0', '0', ':', '0', '0', ':', '0', '0', 'Z'};
  PutDigits(text, year, 4);
  PutDigits(text + 5, month, 2);
  PutDigits(text + 8, dayOfMonth, 2);
  PutDigits(text + 11, hours, 2);
  PutDigits(text + 14, minutes, 2);
  PutDigits(text + 17, secs, 2);
  out.append(text, sizeof text);
}

std::string Rfc3339(UtcSeconds time) {
  std::string text;
  AppendRfc3339(text, time);
  return text;
}

SourceDate SourceDateOf(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  const std::string_view text(value);
  UtcSeconds seconds = 0;
  for (char c : text) {
    // Past the last second, more digits cannot bring it back.
    if (c < '0' || c > '9' || seconds > kLastSourceDate) {
      return {SourceDate::Kind::kMalformed, 0, std::string(text)};
    }
    // Cannot overflow: seconds is at most kLastSourceDate here.
    seconds = seconds * 10 + (c - '0');
  }
  // The loop tests the limit before taking each digit, so 253402300800, past it only with its last
  // digit, is caught here.
  if (seconds > kLastSourceDate) {
    return {SourceDate::Kind::kMalformed, 0, std::string(text)};
  }
  return {SourceDate::Kind::kTime, seconds, {}};
}
