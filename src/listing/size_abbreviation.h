// Turns the upload list's size field (digits, often with thousands
// separators) into a short number with a decimal unit letter: 45k, 12M.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/bounded_text.h"

// Reads text as a signed 32-bit integer: leading blanks, an optional sign,
// then decimal digits or "$" and hexadecimal digits (two's complement, at
// most eight significant digits), and nothing else. Empty when the text is
// anything else or out of range.
std::optional<std::int32_t> ReadSignedInteger(std::string_view text);

// The size field's number: blanks trimmed, commas removed, then read as
// ReadSignedInteger reads it; empty when unreadable or out of range.
std::optional<std::int32_t> ReadSizeNumber(std::string_view sizeField);

// The same, 0 when unreadable or out of range: the bytes a listing counts.
std::int32_t ReadSizeField(std::string_view sizeField);

// The abbreviated size of that many bytes, such as "45k", "999b" or "12M".
Text AbbreviateBytes(std::int32_t bytes);

// The abbreviation as a listing shows it, in four columns: blanks in front
// of a shorter one, the first four characters of a longer one.
struct SizeColumnText {
  std::array<char, 4> chars{};
  std::string_view View() const { return {chars.data(), chars.size()}; }
};
SizeColumnText SizeColumn(std::int32_t bytes);

// The abbreviated size of a size field; unreadable sizes abbreviate as
// "0b".
Text AbbreviateSize(std::string_view sizeField);

// A size as a person reads it at once, for the web files: units of 1000
// (B, KB, MB, GB, TB, as the listing's column counts), one decimal below
// 10 of a unit, and never more than the file has ("312 KB", "1.2 MB",
// "900 B"). A negative size reads as "0 B", as the totals count it.
std::string PersonSize(std::int64_t bytes);
