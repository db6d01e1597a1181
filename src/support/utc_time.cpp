#include "support/utc_time.h"

#include <chrono>
#include <cstdio>

std::string Rfc3339(UtcSeconds time) {
  using namespace std::chrono;
  sys_seconds at{seconds{time}};
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss clock{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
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
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds > kLastSourceDate) {
    return {SourceDate::Kind::kMalformed, 0, std::string(text)};
  }
  return {SourceDate::Kind::kTime, seconds, {}};
}
