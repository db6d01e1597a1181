// ReadSignedInteger and AbbreviateSize on arbitrary bytes, against a
// reference written here from the size rules with 64-bit arithmetic.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "listing/size_abbreviation.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool AllOf(std::string_view text, bool (*accepts)(char)) {
  for (char c : text) {
    if (!accepts(c)) return false;
  }
  return true;
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) {
  return IsDecimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::int64_t HexValue(char c) {
  if (IsDecimal(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Leading blanks, an optional sign, then decimal digits up to 2^31 - 1, or
// "$" and at most eight significant hexadecimal digits read as 32-bit two's
// complement; the sign applies to both, in 32-bit arithmetic.
std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  if (text.empty() || !AllOf(text, hex ? IsHex : IsDecimal)) {
    return std::nullopt;
  }
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > (hex ? 8u : 10u)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) value = value * (hex ? 16 : 10) + HexValue(c);
  if (!hex && value > 2147483647) return std::nullopt;
  if (hex && value > 2147483647) value -= std::int64_t{1} << 32;
  if (negative) value = -value;
  if (value > 2147483647) value -= std::int64_t{1} << 32;  // -(-2^31)
  return static_cast<std::int32_t>(value);
}

std::string ReferenceAbbreviation(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  std::string digits;
  for (char c : field) {
    if (c != ',') digits += c;
  }
  std::int64_t n = ReferenceInteger(digits).value_or(0);
  char unit = 'b';
  if (n > 1000000) {
    n /= 1000000;
    unit = 'M';
  } else if (n > 1000) {
    n /= 1000;
    unit = 'k';
  }
  std::string text;
  std::int64_t magnitude = n < 0 ? -n : n;
  do {
    text.insert(text.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) text.insert(text.begin(), '-');
  return text + unit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(ReadSignedInteger(text) == ReferenceInteger(text));
  // A size field is 12 columns in the listing and a line at most 255.
  if (size <= 255) {
    std::string want = ReferenceAbbreviation(text);
    Check(AbbreviateSize(text).View() == want);
    // The four columns a listing shows: blanks in front, then cut to four.
    if (want.size() < 4) want.insert(0, 4 - want.size(), ' ');
    Check(SizeColumn(ReadSizeField(text)).View() == want.substr(0, 4));
  }
  return 0;
}
