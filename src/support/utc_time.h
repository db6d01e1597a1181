// Moments in UTC as the run counts them, and their RFC 3339 spelling, for
// the formats that date what they write.
#pragma once

#include <cstdint>
#include <string>

// A moment in UTC, in seconds since 1970.
using UtcSeconds = std::int64_t;

// "YYYY-MM-DDTHH:MM:SSZ".
std::string Rfc3339(UtcSeconds time);
void AppendRfc3339(std::string& out, UtcSeconds time);
