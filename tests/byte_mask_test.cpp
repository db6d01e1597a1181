#include "support/byte_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What SummarizeBytes must find, one byte at a time.
ByteSummary Expected(const std::string& text) {
  ByteSummary summary;
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    summary.lineFeed |= b == '\n';
    summary.tab |= b == '\t';
    summary.utf8Lead |= b >= 0xC2 && b <= 0xF4;
  }
  return summary;
}

// Each byte at the edges of what counts, at every place of texts around
// the 16-byte steps, among bytes that are near misses themselves.
TEST(SummarizeBytes, FindsEachByteAtEveryPlace) {
  const unsigned char probes[] = {'\n', '\t', 0x0B, 0x1F, 0x00, 0xC1,
                                  0xC2, 0xF4,  0xF5, 0x80, 0xFF};
  const char fillers[] = {'A', ' ', '\xC1', '\xF5', '\x20'};
  for (char filler : fillers) {
    for (std::size_t size = 1; size <= 49; ++size) {
      for (unsigned char probe : probes) {
        for (std::size_t at = 0; at < size; ++at) {
          std::string text(size, filler);
          text[at] = static_cast<char>(probe);
          const ByteSummary want = Expected(text);
          const ByteSummary got = SummarizeBytes(text.data(), text.size());
          ASSERT_EQ(got.lineFeed, want.lineFeed)
              << "size " << size << " at " << at << " byte " << int{probe};
          ASSERT_EQ(got.tab, want.tab)
              << "size " << size << " at " << at << " byte " << int{probe};
          ASSERT_EQ(got.utf8Lead, want.utf8Lead)
              << "size " << size << " at " << at << " byte " << int{probe};
        }
      }
    }
  }
}

// A line feed and a lead byte found together, and nothing in no bytes.
TEST(SummarizeBytes, FindsSeveralAtOnceAndNothingInNothing) {
  const std::string text = std::string(20, 'x') + "\t" + std::string(20, 'y') +
                           "\n\xE2";
  const ByteSummary got = SummarizeBytes(text.data(), text.size());
  EXPECT_TRUE(got.lineFeed && got.tab && got.utf8Lead);
  const ByteSummary none = SummarizeBytes("", 0);
  EXPECT_FALSE(none.lineFeed || none.tab || none.utf8Lead);
}

TEST(ByteMask, MatchesTheByteByByteMask) {
  std::string block(kByteMaskBlock, 'a');
  for (std::size_t at = 0; at < kByteMaskBlock; at += 7) block[at] = '\r';
  block[63] = '\r';
  EXPECT_EQ(ByteMask(block.data(), '\r'), ByteMaskPortable(block.data(), '\r'));
  EXPECT_EQ(ByteMask(block.data(), '\r') >> 63, 1u);
  EXPECT_EQ(ByteMask(block.data(), 'z'), 0u);
}

}  // namespace
