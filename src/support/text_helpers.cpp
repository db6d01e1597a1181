#include "support/text_helpers.h"

#include <algorithm>
#include <array>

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

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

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

Text ProperCase(std::string_view text) {
  // Runs once per name of a thanks section, a hundred thousand of them on
  // a large board: a table lookup per character instead of branches.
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
