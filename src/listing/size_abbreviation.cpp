#include "listing/size_abbreviation.h"

#include <charconv>

#include "support/text_helpers.h"

namespace {

// The size field's "$" form takes hexadecimal digits in either case.
int HexDigitAnyCase(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ReadSignedInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::uint32_t magnitude = 0;
  if (text[i] == '$') {
    ++i;
    if (i == text.size()) return std::nullopt;
    int significant = 0;
    for (; i < text.size(); ++i) {
      int d = HexDigitAnyCase(text[i]);
      if (d < 0) return std::nullopt;
      if (magnitude != 0 || d != 0) ++significant;
      if (significant > 8) return std::nullopt;
      magnitude = (magnitude << 4) | static_cast<std::uint32_t>(d);
    }
  } else {
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c < '0' || c > '9') return std::nullopt;
      std::uint64_t next = std::uint64_t{magnitude} * 10 + (c - '0');
      if (next > 0x7FFFFFFFu) return std::nullopt;
      magnitude = static_cast<std::uint32_t>(next);
    }
  }
  // Hexadecimal fills all 32 bits as two's complement; unsigned arithmetic
  // keeps the sign change defined for every value.
  if (negative) magnitude = 0u - magnitude;
  return static_cast<std::int32_t>(magnitude);
}

// Runs once per listed file: the field is trimmed as a view (cut as Trim
// cuts), the commas go out into a fixed text and the number comes back
// through to_chars, so that nothing is copied twice or built on the heap.
std::optional<std::int32_t> ReadSizeNumber(std::string_view sizeField) {
  std::string_view trimmed =
      TrimmedView(sizeField).substr(0, Text::Capacity());
  Text digits;
  for (char c : trimmed) {
    if (c != ',') digits.Append(c);
  }
  return ReadSignedInteger(digits);
}

std::int32_t ReadSizeField(std::string_view sizeField) {
  return ReadSizeNumber(sizeField).value_or(0);
}

Text AbbreviateBytes(std::int32_t bytes) {
  std::int64_t n = bytes;
  char unit = 'b';
  // Decimal units and strict tests: exactly 1000 stays in bytes.
  if (n > 1000000) {
    n /= 1000000;
    unit = 'M';
  } else if (n > 1000) {
    n /= 1000;
    unit = 'k';
  }
  char number[24];
  char* end = std::to_chars(number, number + sizeof number, n).ptr;
  Text result(std::string_view(number, static_cast<std::size_t>(end - number)));
  result.Append(unit);
  return result;
}

Text AbbreviateSize(std::string_view sizeField) {
  return AbbreviateBytes(ReadSizeField(sizeField));
}
