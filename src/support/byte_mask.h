// Where a byte stands in a block of 64, one bit per position: a line
// reader then finds the ends of several lines with one look at their
// bytes, instead of one search per line.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr std::size_t kByteMaskBlock = 64;

// Bit i is set when block[i] is byte. Reads all 64 bytes of block.
inline std::uint64_t ByteMaskPortable(const char* block, char byte) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kByteMaskBlock; ++i) {
    mask |= std::uint64_t{block[i] == byte} << i;
  }
  return mask;
}

// The same, with the processor's 16-byte compares where it has them.
inline std::uint64_t ByteMask(const char* block, char byte) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  auto sixteen = [&](std::size_t at) {
    __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
    return std::uint64_t{static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))};
  };
  return sixteen(0) | sixteen(16) << 16 | sixteen(32) << 32 |
         sixteen(48) << 48;
#else
  return ByteMaskPortable(block, byte);
#endif
}

// Which of an LF, a tab and a byte that may start a UTF-8 sequence
// (0xC2-0xF4) a text holds.
struct ByteSummary {
  bool lineFeed = false;
  bool tab = false;
  bool utf8Lead = false;
};

// The same in one pass over text, sixteen bytes at a time where the
// processor has the compares; reads only text's own bytes.
inline ByteSummary SummarizeBytes(const char* text, std::size_t size) {
  ByteSummary summary;
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i lineFeeds = _mm_set1_epi8('\n'), tabs = _mm_set1_epi8('\t');
    // 0xC2-0xF4 as signed bytes: -62 to -12.
    const __m128i belowLeads = _mm_set1_epi8(-63), aboveLeads = _mm_set1_epi8(-11);
    int lineFeed = 0, tab = 0, lead = 0;
    auto sixteen = [&](std::size_t at) {
      __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      lineFeed |= _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds));
      tab |= _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tabs));
      lead |= _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(bytes, belowLeads),
                                              _mm_cmplt_epi8(bytes, aboveLeads)));
    };
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) sixteen(at);
    if (at < size) sixteen(size - 16);  // the last bytes, overlapping
    return {lineFeed != 0, tab != 0, lead != 0};
  }
#endif
  for (std::size_t i = 0; i < size; ++i) {
    summary.lineFeed |= text[i] == '\n';
    summary.tab |= text[i] == '\t';
    const unsigned char b = static_cast<unsigned char>(text[i]);
    summary.utf8Lead |= b >= 0xC2 && b <= 0xF4;
  }
  return summary;
}
