// Small pure operations on texts that the listing code uses to trim fields,
// pad columns, centre headers and change letter case. A blank is the byte
// 0x20 only; letters are the 26 ASCII letters only.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/bounded_text.h"

// The text without leading and trailing blanks.
Text Trim(std::string_view text);
// The same, as a view into text and without the cut at 255 characters,
// for hot paths that only look at the result (once per file of a list).
inline std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}
// Blanks behind until the length reaches width; longer texts unchanged.
Text PadRight(std::string_view text, std::uint8_t width);
// The text between blanks, width characters in all, the odd blank on the
// right. A text longer than width comes back unchanged.
Text Centre(std::string_view text, std::uint8_t width);
Text UpperCase(std::string_view text);
// The first letter of each word upper case, the rest lower case; a blank
// only starts a word when it is not itself the first of its word.
Text ProperCase(std::string_view text);
