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

// The order of a short date's day and month: "MM-DD-YY" as most boards
// write it, or "DD-MM-YY" (DATES=).
enum class DateOrder { kMonthFirst, kDayFirst };

// "MDY" or "DMY", in either case; nothing for any other text.
std::optional<DateOrder> DateOrderOf(std::string_view text);

// The date in an entry's date columns: the first "YYYY-MM-DD" or, as older
// boards write it, "MM-DD-YY" (or "DD-MM-YY" as order says; a year 80-99
// as 19xx, 00-79 as 20xx), with no digit straight before or after it.
// Nothing when there is none, or when the first one is no day of the
// calendar (year 0000 among them, which no format can carry).
std::optional<UploadDate> ReadUploadDate(
    std::string_view dateColumns, DateOrder order = DateOrder::kMonthFirst);

// Whether the date columns hold a short date first, "99-99-99" before any
// "9999-99-99", whatever its numbers.
bool HasShortDate(std::string_view dateColumns);

// The date as the columns write it, for a message that quotes it: the
// first date-shaped text, whatever its numbers; without one, the text up
// to the first two blanks in a row, where the next field begins.
std::string_view WrittenDate(std::string_view dateColumns);

// "YYYY-MM-DD".
std::string IsoDate(const UploadDate& date);
void AppendIsoDate(std::string& out, const UploadDate& date);
