// The upload date that the board writes beside each file's size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct UploadDate {
  int year = 0;   // four digits
  int month = 0;  // 1-12
  int day = 0;    // 1-31, as the month has it

  bool operator==(const UploadDate&) const = default;
  auto operator<=>(const UploadDate&) const = default;
};

// The date in an entry's date columns: the first "YYYY-MM-DD" or, as older
// boards write it, "MM-DD-YY" (a year 80-99 as 19xx, 00-79 as 20xx), with
// no digit straight before or after it. Nothing when there is none, or
// when the first one is no day of the calendar.
std::optional<UploadDate> ReadUploadDate(std::string_view dateColumns);

// "YYYY-MM-DD".
std::string IsoDate(const UploadDate& date);
void AppendIsoDate(std::string& out, const UploadDate& date);
