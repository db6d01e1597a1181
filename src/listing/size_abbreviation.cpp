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
namespace {

// The board's own form, blanks around digits and commas, read in one pass:
// with at least one digit and no sign the general reader would give just
// this. False, leaving number alone, when the field has any other form.
bool ReadPlainSize(std::string_view field, std::optional<std::int32_t>& number) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  std::size_t end = field.size();
  while (end > i && field[end - 1] == ' ') --end;
  std::uint64_t n = 0;
  bool digit = false;
  for (; i < end; ++i) {
    char c = field[i];
    if (c == ',') continue;
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
    digit = true;
  }
  if (!digit) return false;
  // A field holds at most 12 characters, so n cannot wrap before this.
  if (n > 0x7FFFFFFFu) {
    number.reset();
  } else {
    number = static_cast<std::int32_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::int32_t> ReadSizeNumber(std::string_view sizeField) {
  std::optional<std::int32_t> number;
  if (sizeField.size() <= 12 && ReadPlainSize(sizeField, number)) return number;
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

namespace {

// Writes the abbreviation into out (room for 24) and returns its length.
std::size_t FormatAbbreviation(std::int32_t bytes, char* out) {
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
  char* end = std::to_chars(out, out + 23, n).ptr;
  *end++ = unit;
  return static_cast<std::size_t>(end - out);
}

}  // namespace

Text AbbreviateBytes(std::int32_t bytes) {
  char text[24];
  return Text(std::string_view(text, FormatAbbreviation(bytes, text)));
}

BoundedText<4> SizeColumn(std::int32_t bytes) {
  // Blanks in front up to four columns; a longer abbreviation keeps its
  // first four characters, so that "1000k" shows as "1000".
  char text[28] = {' ', ' ', ' ', ' '};
  std::size_t length = FormatAbbreviation(bytes, text + 4);
  std::size_t start = length < 4 ? length : 4;
  return BoundedText<4>(std::string_view(text + start, 4));
}

Text AbbreviateSize(std::string_view sizeField) {
  return AbbreviateBytes(ReadSizeField(sizeField));
}
