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

// The byte a line reader looks for, spread over a 16-byte register once
// per file rather than once per block.
struct SoughtByte {
  explicit SoughtByte(char sought = '\n')
      : byte(sought)
#if defined(__SSE2__)
        , everywhere(_mm_set1_epi8(sought))
#endif
  {
  }
  char byte;
#if defined(__SSE2__)
  __m128i everywhere;
#endif
};

// The same, with the processor's 16-byte compares where it has them.
inline std::uint64_t ByteMask(const char* block, const SoughtByte& sought) {
#if defined(__SSE2__)
  auto sixteen = [&](std::size_t at) {
    __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
    // 16 bits at most, as a 32-bit value: no widening step.
    return std::uint64_t{static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, sought.everywhere)))};
  };
  return sixteen(0) | sixteen(16) << 16 | sixteen(32) << 32 |
         sixteen(48) << 48;
#else
  return ByteMaskPortable(block, sought.byte);
#endif
}

inline std::uint64_t ByteMask(const char* block, char byte) {
  return ByteMask(block, SoughtByte(byte));
}

// Which of an LF, a tab and a byte that may start a UTF-8 sequence
// (0xC2-0xF4) a text holds.
struct ByteSummary {
  bool lineFeed = false;
  bool tab = false;
  bool utf8Lead = false;
};

// The same in one pass over text, sixteen bytes at a time where the
// processor has the compares; reads only text's own bytes. Most lines hold
// neither a control character nor a byte of 0xC2-0xF4, and one test of
// both clears them; the rest are looked at byte by byte.
inline ByteSummary SummarizeBytes(const char* text, std::size_t size) {
  ByteSummary summary;
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i belowBlank = _mm_set1_epi8(0x1F);
    const __m128i leads = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i leadSpan = _mm_set1_epi8(0xF4 - 0xC2);
    __m128i seen = _mm_setzero_si128();
    auto sixteen = [&](std::size_t at) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i control =
          _mm_cmpeq_epi8(_mm_min_epu8(bytes, belowBlank), bytes);
      const __m128i fromLead = _mm_sub_epi8(bytes, leads);
      const __m128i lead =
          _mm_cmpeq_epi8(_mm_min_epu8(fromLead, leadSpan), fromLead);
      seen = _mm_or_si128(seen, _mm_or_si128(control, lead));
    };
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) sixteen(at);
    if (at < size) sixteen(size - 16);  // the last bytes, overlapping
    if (_mm_movemask_epi8(seen) == 0) return summary;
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
