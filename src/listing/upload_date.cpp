/*
 * Finds a date by its shape in an entry's date columns, turns the digits into numbers and keeps
 * only days the calendar has. HasShortDate, WrittenDate and ReadUploadDate share the search in
 * FirstDateShape, so they agree on which text is the date. Only ReadUploadDate goes on to Valid;
 * the other two also answer for "13-45-99".
 */
#include "listing/upload_date.h"

#include <algorithm>
#include <utility>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text at from has the shape of pattern, "9" standing for a digit,
// with no digit on either side.
bool HasShape(std::string_view text, std::size_t from,
              std::string_view pattern) {
  if (from + pattern.size() > text.size()) return false;
  // Without this test the tail of "2024-01-15" would pass as the short date "24-01-15".
  if (from > 0 && IsDigit(text[from - 1])) return false;
  std::size_t end = from + pattern.size();
  if (end < text.size() && IsDigit(text[end])) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = text[from + i];
    if (pattern[i] == '9' ? !IsDigit(c) : c != pattern[i]) return false;
  }
  return true;
}

// Requires count digits at from, which a HasShape match has already proved.
int Number(std::string_view text, std::size_t from, std::size_t count) {
  int n = 0;
  for (std::size_t i = 0; i < count; ++i) n = n * 10 + (text[from + i] - '0');
  return n;
}

// Requires month 1-12, as it indexes the table. February has 29 days in 2000 but 28 in 1900.
int DaysIn(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<UploadDate> Valid(UploadDate date) {
  // The month's range is tested before DaysIn uses it as an index.
  if (date.year == 0 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysIn(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

constexpr std::string_view kLongShape = "9999-99-99";
constexpr std::string_view kShortShape = "99-99-99";

// Where the columns' first date stands, and its shape.
struct DateShape {
  std::size_t at;
  std::string_view shape;
};

std::optional<DateShape> FirstDateShape(std::string_view columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (HasShape(columns, i, kLongShape)) return DateShape{i, kLongShape};
    if (HasShape(columns, i, kShortShape)) return DateShape{i, kShortShape};
  }
  return std::nullopt;
}

}  // namespace

std::optional<DateOrder> DateOrderOf(std::string_view text) {
  auto is = [text](std::string_view word) {
    return text.size() == word.size() &&
           std::equal(word.begin(), word.end(), text.begin(),
                      [](char a, char b) { return a == (b & ~0x20); });
  };
  if (is("MDY")) return DateOrder::kMonthFirst;
  if (is("DMY")) return DateOrder::kDayFirst;
  return std::nullopt;
}

bool HasShortDate(std::string_view columns) {
  const std::optional<DateShape> date = FirstDateShape(columns);
  return date && date->shape == kShortShape;
}

std::string_view WrittenDate(std::string_view columns) {
  if (const std::optional<DateShape> date = FirstDateShape(columns)) {
    return columns.substr(date->at, date->shape.size());
  }
  const std::size_t start = columns.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view text = columns.substr(start);
  // Lined-up columns leave two blanks or more between fields.
  text = text.substr(0, text.find("  "));
  // A single blank at the very end survives the cut at two blanks and is dropped here. The text
  // starts with a non-blank, so the search always finds one.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::optional<UploadDate> ReadUploadDate(std::string_view columns,
                                         DateOrder order) {
  // Where the board writes it, after the size column's blank: most lists
  // need no search.
  if (HasShape(columns, 1, kLongShape) && columns[0] == ' ') {
    return Valid({Number(columns, 1, 4), Number(columns, 6, 2),
                  Number(columns, 9, 2)});
  }
  const std::optional<DateShape> date = FirstDateShape(columns);
  if (!date) return std::nullopt;
  const std::size_t i = date->at;
  if (date->shape == kLongShape) {
    return Valid({Number(columns, i, 4), Number(columns, i + 5, 2),
                  Number(columns, i + 8, 2)});
  }
  int year = Number(columns, i + 6, 2);
  int first = Number(columns, i, 2), second = Number(columns, i + 3, 2);
  // Valid takes month, then day: "05-03-24" is May 3 as it stands, and March 5 after the swap.
  if (order == DateOrder::kDayFirst) std::swap(first, second);
  return Valid({year >= 80 ? 1900 + year : 2000 + year, first, second});
}

void AppendIsoDate(std::string& out, const UploadDate& date) {
  char text[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
  // Fills digits from the right, so a short value keeps its leading zeros: 3 in two digits gives
  // "03". Digits beyond the width are dropped.
  auto put = [&text](std::size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) {
      text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    }
  };
  put(0, date.year, 4);
  put(5, date.month, 2);
  put(8, date.day, 2);
  // The array has no terminating zero, so its length is passed.
  out.append(text, sizeof text);
}

std::string IsoDate(const UploadDate& date) {
  std::string text;
  AppendIsoDate(text, date);
  return text;
}
