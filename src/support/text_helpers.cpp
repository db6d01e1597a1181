#include "support/text_helpers.h"

namespace {

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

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
  Text result;
  // Position (1-based) of the last blank that ended a word; 0 before any.
  std::size_t lastBlank = 0;
  for (std::size_t i = 1; i <= text.size() && i <= 255; ++i) {
    char c = text[i - 1];
    if (i == lastBlank + 1) {
      // Wins over the blank rule: a blank here never starts a word.
      result.Append(ToUpper(c));
    } else if (c == ' ') {
      result.Append(' ');
      lastBlank = i;
    } else {
      result.Append(ToLower(c));
    }
  }
  return result;
}
