#include "support/text_helpers.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
constexpr char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

Text Spaces(std::size_t count) {
  Text result;
  for (std::size_t i = 0; i < count; ++i) result.Append(' ');
  return result;
}

}  // namespace

Text Trim(std::string_view text) { return Text(TrimmedView(text)); }

Text PadRight(std::string_view text, std::uint8_t width) {
  Text result(text);
  if (text.size() < width) {
    result.Append(Spaces(width - text.size()));
  }
  return result;
}

Text Centre(std::string_view text, std::uint8_t width) {
  if (text.size() > width) return Text(text);
  std::size_t left = (width - text.size()) / 2;
  std::size_t right = width - text.size() - left;  // the odd blank
  Text result = Spaces(left);
  result.Append(text);
  result.Append(Spaces(right));
  return result;
}

Text UpperCase(std::string_view text) {
  Text result(text);
  for (std::size_t i = 0; i < result.Length(); ++i) {
    result.Data()[i] = ToUpper(result.Data()[i]);
  }
  return result;
}

namespace {

// Bit i set where a word starts at text[i]: at 0, and after a blank that
// ends a word, which is a blank not itself in a word's first place. So in
// a run of blanks every other one counts, the first of a run after a
// letter but the second of a run at the start (whose first is the first
// place itself).
std::uint64_t WordStarts(std::uint64_t blanks) {
  constexpr std::uint64_t kEven = 0x5555555555555555u, kOdd = ~kEven;
  const std::uint64_t runStarts = blanks & ~(blanks << 1);
  // The run at 0 counts its places as the runs that start at odd places.
  const std::uint64_t evenStarts = runStarts & kEven & ~std::uint64_t{1};
  // Adding a run's lowest bit clears the whole run, and no other.
  const std::uint64_t evenRuns = blanks & ~(blanks + evenStarts);
  const std::uint64_t oddRuns = blanks & ~evenRuns;
  return 1 | ((evenRuns << 1) & kOdd) | ((oddRuns << 1) & kEven);
}

Text ProperCaseByLoop(std::string_view text) {
  static constexpr auto kCases = [] {
    std::array<char, 512> cases{};  // lower case, then upper case
    for (int c = 0; c < 256; ++c) {
      cases[c] = ToLower(static_cast<char>(c));
      cases[256 + c] = ToUpper(static_cast<char>(c));
    }
    return cases;
  }();
  std::size_t n = std::min(text.size(), Text::Capacity());
  std::array<char, Text::Capacity()> out;
  // Position (1-based) of the last blank that ended a word; 0 before any.
  std::size_t lastBlank = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i - 1]);
    // The first character of a word wins over the blank rule: a blank
    // there never starts a word.
    std::size_t first = i == lastBlank + 1;
    out[i - 1] = kCases[first * 256 + c];
    std::size_t endsWord = (c == ' ') & !first;
    lastBlank += (i - lastBlank) * endsWord;
  }
  return Text(std::string_view(out.data(), n));
}

}  // namespace

Text ProperCase(std::string_view text) {
#if defined(__SSE2__)
  // Runs once per name of a thanks section, a hundred thousand of them on
  // a large board: a name of up to 32 characters in two 16-byte steps,
  // the starts of its words from a mask of its blanks.
  constexpr std::size_t kShort = 32;
  if (text.size() <= kShort) {
    std::array<char, kShort> in{}, out;
    std::copy(text.begin(), text.end(), in.begin());
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i letters = _mm_set1_epi8(25);  // 'Z' - 'A'
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                       8, 16, 32, 64, -128);
    __m128i half[2];
    std::uint64_t blanks = 0;
    for (std::size_t h = 0; h < 2; ++h) {
      half[h] = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(in.data() + 16 * h));
      blanks |= std::uint64_t{static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(half[h], blank)))}
                << (16 * h);
    }
    blanks &= (std::uint64_t{1} << text.size()) - 1;
    const std::uint64_t starts = WordStarts(blanks);
    for (std::size_t h = 0; h < 2; ++h) {
      const __m128i bytes = half[h];
      // Each byte's bit of the word starts, spread to the whole byte.
      const unsigned part = static_cast<unsigned>(starts >> (16 * h));
      const __m128i spread = _mm_unpacklo_epi64(
          _mm_set1_epi8(static_cast<char>(part & 0xFF)),
          _mm_set1_epi8(static_cast<char>((part >> 8) & 0xFF)));
      const __m128i first = _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
      const __m128i fromA = _mm_sub_epi8(bytes, _mm_set1_epi8('A'));
      const __m128i fromSmallA = _mm_sub_epi8(bytes, _mm_set1_epi8('a'));
      const __m128i upper =
          _mm_cmpeq_epi8(_mm_min_epu8(fromA, letters), fromA);
      const __m128i lower =
          _mm_cmpeq_epi8(_mm_min_epu8(fromSmallA, letters), fromSmallA);
      // A first letter in lower case and any other in upper case change.
      const __m128i change = _mm_or_si128(_mm_and_si128(first, lower),
                                          _mm_andnot_si128(first, upper));
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(out.data() + 16 * h),
          _mm_xor_si128(bytes, _mm_and_si128(change, _mm_set1_epi8(0x20))));
    }
    return Text(std::string_view(out.data(), text.size()));
  }
#endif
  return ProperCaseByLoop(text);
}
