#include "listing/size_abbreviation.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The board's own form of a field of 12 characters, the width the list
// gives it: blanks around digits and commas, with at least one digit; for
// it the general reader would give just the digits' number. Read without a
// branch on the field's bytes: sizes differ from file to file, and a
// branch on where the digits start or stop is mispredicted again and
// again. Each byte's part comes from a table instead: its kind as one bit
// of a nibble, and what it does to the number (times 10 plus the digit, or
// times 1 plus 0 for a blank or a comma).
constexpr std::uint32_t kBlankBit = 1, kDigitBit = 2, kCommaBit = 4,
                        kOtherBit = 8;
constexpr std::uint64_t kEveryNibble = 0x111111111111;  // 12 nibbles

constexpr std::array<std::uint32_t, 256> kSizeBytes = [] {
  std::array<std::uint32_t, 256> bytes{};
  for (std::uint32_t c = 0; c < 256; ++c) {
    std::uint32_t kind = kOtherBit, times = 1, plus = 0;
    if (c == ' ') kind = kBlankBit;
    if (c == ',') kind = kCommaBit;
    if (c >= '0' && c <= '9') {
      kind = kDigitBit;
      times = 10;
      plus = c - '0';
    }
    bytes[c] = kind | plus << 8 | times << 16;
  }
  return bytes;
}();

// The number of a plain field of 12 characters, or -1 for any other form.
// The two halves are read side by side, so that neither waits for the
// other's multiplications.
std::int64_t ReadPlainSizeOf12Portable(const char* field) {
  std::uint64_t kinds = 0;
  std::uint64_t left = 0, right = 0, scale = 1;
  for (int i = 0; i < 6; ++i) {
    std::uint32_t byte = kSizeBytes[static_cast<unsigned char>(field[i])];
    kinds |= std::uint64_t{byte & 0xF} << (4 * i);
    left = left * (byte >> 16) + ((byte >> 8) & 0xFF);
  }
  for (int i = 6; i < 12; ++i) {
    std::uint32_t byte = kSizeBytes[static_cast<unsigned char>(field[i])];
    kinds |= std::uint64_t{byte & 0xF} << (4 * i);
    right = right * (byte >> 16) + ((byte >> 8) & 0xFF);
    scale *= byte >> 16;
  }
  if (kinds & (kEveryNibble * kOtherBit)) return -1;
  if (!(kinds & (kEveryNibble * kDigitBit))) return -1;
  // Digits and commas must stand together, blanks only around them: a run
  // of ones, which adding its lowest one clears.
  std::uint64_t run = (((kinds >> 1) | (kinds >> 2)) & kEveryNibble) * 0xF;
  if ((run + (run & (0 - run))) & run) return -1;
  return static_cast<std::int64_t>(left * scale + right);  // below 10^12
}

#if defined(__SSE2__)
// The same with 16-byte operations, for the forms boards write: the number
// right-aligned, without commas or with a comma before each group of three
// digits. The field is read as three groups of four columns; any other
// form goes to the portable reader.
// Inlined, as it runs once per file and its call cost a tenth of it.
[[gnu::always_inline]] inline std::int64_t ReadPlainSizeOf12(
    const char* field) {
  std::int32_t last4;
  std::memcpy(&last4, field + 8, 4);
  const __m128i bytes = _mm_unpacklo_epi64(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(field)),
      _mm_cvtsi32_si128(last4));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDigit =
      _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  auto lanes = [](__m128i test) {
    return static_cast<unsigned>(_mm_movemask_epi8(test)) & 0xFFFu;
  };
  const unsigned digit = lanes(isDigit);
  const unsigned comma = lanes(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
  const unsigned blank = lanes(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  // Any other byte; digits and commas not one run up to the last column
  // (adding a run's lowest one carries past its top); commas out of
  // their places, or a digit where a group with commas starts. Tested as
  // one word with one branch.
  const unsigned run = digit | comma;
  constexpr unsigned kGroupFronts = 0x111, kCommaPlaces = 0x110;
  const unsigned withCommas = 0u - static_cast<unsigned>(comma != 0);
  const unsigned otherForm = ((digit | comma | blank) ^ 0xFFFu) |
                             ((run + (run & (0u - run))) ^ 0x1000u) |
                             (comma & ~kCommaPlaces) |
                             (digit & kGroupFronts & withCommas);
  if (otherForm != 0) return ReadPlainSizeOf12Portable(field);
  // Each group's columns weighed 1000, 100, 10 and 1; a blank or a comma
  // weighs nothing, as its value is masked to 0.
  const __m128i digits = _mm_and_si128(values, isDigit);
  const __m128i weights = _mm_setr_epi16(1000, 100, 10, 1, 1000, 100, 10, 1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i front = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), weights);
  const __m128i back = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), weights);
  const __m128i groups01 =
      _mm_add_epi32(front, _mm_shuffle_epi32(front, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m128i groups2 =
      _mm_add_epi32(back, _mm_shuffle_epi32(back, _MM_SHUFFLE(2, 3, 0, 1)));
  const std::uint64_t g0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(groups01));
  const std::uint64_t g1 = static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_srli_si128(groups01, 8)));
  const std::uint64_t g2 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(groups2));
  // Three digits a group between commas, four without.
  const std::uint64_t scale = comma != 0 ? 1000 : 10000;
  return static_cast<std::int64_t>((g0 * scale + g1) * scale + g2);
}
#else
std::int64_t ReadPlainSizeOf12(const char* field) {
  return ReadPlainSizeOf12Portable(field);
}
#endif

// Any field but the board's own form of 12 columns: trimmed as a view (cut
// as Trim cuts), the commas out into a fixed text, then read as a signed
// integer. Kept out of line, so that the usual form's readers stay small
// enough to be inlined where they run once per file.
[[gnu::noinline]] std::optional<std::int32_t> ReadSizeOfOtherForm(
    std::string_view sizeField) {
  std::string_view trimmed =
      TrimmedView(sizeField).substr(0, Text::Capacity());
  Text digits;
  for (char c : trimmed) {
    if (c != ',') digits.Append(c);
  }
  return ReadSignedInteger(digits);
}

}  // namespace

std::optional<std::int32_t> ReadSizeNumber(std::string_view sizeField) {
  if (sizeField.size() == 12) {
    std::int64_t n = ReadPlainSizeOf12(sizeField.data());
    if (n > 0x7FFFFFFF) return std::nullopt;
    if (n >= 0) return static_cast<std::int32_t>(n);
  }
  return ReadSizeOfOtherForm(sizeField);
}

std::int32_t ReadSizeField(std::string_view sizeField) {
  // The usual field, without the optional's round trip through memory.
  if (sizeField.size() == 12) {
    std::int64_t n = ReadPlainSizeOf12(sizeField.data());
    if (n > 0x7FFFFFFF) return 0;
    if (n >= 0) return static_cast<std::int32_t>(n);
  }
  return ReadSizeOfOtherForm(sizeField).value_or(0);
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

namespace {

// The four columns of each number a unit can leave, 0 to 2147: up to 999
// its digits right-aligned in the first three and the unit's place a 0,
// for the unit to be put in; from 1000 on its four digits, the unit cut
// off.
constexpr std::size_t kLargestScaled = 2147;
constexpr auto kNumberColumns = [] {
  std::array<std::array<char, 4>, kLargestScaled + 1> columns{};
  for (std::size_t q = 0; q <= kLargestScaled; ++q) {
    std::array<char, 4>& column = columns[q];
    column.fill(' ');
    std::size_t last = q < 1000 ? 2 : 3;  // where the last digit stands
    if (q < 1000) column[3] = 0;
    std::size_t rest = q;
    for (std::size_t at = last + 1; at-- > 0;) {
      column[at] = static_cast<char>('0' + rest % 10);
      rest /= 10;
      if (rest == 0) break;
    }
  }
  return columns;
}();

}  // namespace

SizeColumnText SizeColumn(std::int32_t bytes) {
  SizeColumnText column;
  if (bytes < 0) {
    // Blanks in front up to four columns; a longer abbreviation keeps its
    // first four characters, so that "-5000b" shows as "-500".
    char text[28] = {' ', ' ', ' ', ' '};
    std::size_t length = FormatAbbreviation(bytes, text + 4);
    std::size_t start = length < 4 ? length : 4;
    std::memcpy(column.chars.data(), text + start, 4);
    return column;
  }
  // The same for the sizes of real files, without a branch on the number
  // (a compiler turns a plain conditional on varying data into a branch as
  // often as not): the unit's number found by a multiply and a shift of
  // its own, the column from a table, the unit put into its last place.
  struct Unit {
    std::uint64_t multiplier;  // n / divisor == (n * multiplier) >> shift
    int shift;                 // for every n below 2^32
    unsigned char letter;
  };
  static constexpr Unit kUnits[] = {
      {1, 0, 'b'}, {0x10624DD3, 38, 'k'}, {0x431BDE83, 50, 'M'}};
  const std::uint32_t n = static_cast<std::uint32_t>(bytes);
  const Unit& unitOf = kUnits[(n > 1000) + (n > 1000000)];
  const std::uint32_t q = static_cast<std::uint32_t>(
      (n * unitOf.multiplier) >> unitOf.shift);  // at most 2147
  const std::uint32_t unit =
      static_cast<std::uint32_t>(q < 1000) * unitOf.letter;
  std::uint32_t word;
  std::memcpy(&word, kNumberColumns[q].data(), 4);
  word |= unit << (std::endian::native == std::endian::little ? 24 : 0);
  std::memcpy(column.chars.data(), &word, 4);
  return column;
}

Text AbbreviateSize(std::string_view sizeField) {
  return AbbreviateBytes(ReadSizeField(sizeField));
}

std::string PersonSize(std::int64_t bytes) {
  constexpr std::string_view kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  std::uint64_t whole = bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes);
  std::uint64_t scale = 1;
  std::size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && whole / scale >= 1000) {
    scale *= 1000;
    ++unit;
  }
  const std::uint64_t units = whole / scale;
  std::string text = std::to_string(units);
  // Tenths cut, not rounded: 1,999,999 bytes are "1.9 MB", never "2.0 MB".
  if (unit > 0 && units < 10) {
    text += '.';
    text += static_cast<char>('0' + whole % scale / (scale / 10));
  }
  return text + " " + std::string(kUnits[unit]);
}
