// Moments in UTC as the run counts them, and their RFC 3339 spelling, for
// the formats that date what they write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A moment in UTC, in seconds since 1970.
using UtcSeconds = std::int64_t;

// "YYYY-MM-DDTHH:MM:SSZ".
std::string Rfc3339(UtcSeconds time);
void AppendRfc3339(std::string& out, UtcSeconds time);

// The variable that fixes the time of a reproducible run.
inline constexpr std::string_view kSourceDateEpoch = "SOURCE_DATE_EPOCH";

// The largest time it may give: the last second of year 9999, the last
// that RFC 3339 can spell.
inline constexpr UtcSeconds kLastSourceDate = 253402300799;

// What SOURCE_DATE_EPOCH's value (null when it is not set) asks for: no
// fixed time when unset or empty, a time for decimal digits only from 0 to
// kLastSourceDate, and a malformed value for anything else, which the run
// must not replace with its clock.
struct SourceDate {
  enum class Kind { kUnset, kTime, kMalformed };
  Kind kind = Kind::kUnset;
  UtcSeconds time = 0;
  std::string value;  // as set, for the message of a malformed one
};
SourceDate SourceDateOf(const char* value);
