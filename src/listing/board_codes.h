// The board's inline colour codes, which the colour listing writes and the
// viewer, the web formats and the packet read back: "@XY@", two upper-case
// hexadecimal digits, makes 0xXY the DOS text attribute (background in the
// high four bits, foreground in the low four), and "@CLS@" clears the screen.
#pragma once

#include <cstddef>
#include <string_view>

namespace board_code {

// The byte every code starts (and a colour code ends) with.
inline constexpr char kMark = '@';
// "@XY@": the mark, two digits, the mark.
inline constexpr std::size_t kColourCodeSize = 4;

// The codes the listing writes, as arrays so that they join std::string
// pieces with +.
inline constexpr char kClearScreen[] = "@CLS@";
inline constexpr char kBlue[] = "@01@";
inline constexpr char kCyan[] = "@03@";
inline constexpr char kLightGreen[] = "@0A@";
inline constexpr char kLightCyan[] = "@0B@";
inline constexpr char kLightRed[] = "@0C@";
inline constexpr char kLightMagenta[] = "@0D@";
inline constexpr char kYellow[] = "@0E@";
inline constexpr char kWhite[] = "@0F@";

// Colour codes take upper-case digits only: "@0e@" is text.
constexpr int UpperHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The attribute of the colour code at the start of text, or -1 when text
// does not start with one.
constexpr int ColourCodeAt(std::string_view text) {
  if (text.size() < kColourCodeSize || text[0] != kMark ||
      text[kColourCodeSize - 1] != kMark) {
    return -1;
  }
  int high = UpperHexDigit(text[1]);
  int low = UpperHexDigit(text[2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Every code the listing writes reads back, whole, as the colour it is
// named for; "@CLS@" as none.
static_assert([] {
  auto names = [](std::string_view code, int attribute) {
    return code.size() == kColourCodeSize && ColourCodeAt(code) == attribute;
  };
  return names(kBlue, 0x01) && names(kCyan, 0x03) && names(kLightGreen, 0x0A) &&
         names(kLightCyan, 0x0B) && names(kLightRed, 0x0C) &&
         names(kLightMagenta, 0x0D) && names(kYellow, 0x0E) &&
         names(kWhite, 0x0F) && kClearScreen[0] == kMark &&
         ColourCodeAt(kClearScreen) < 0;
}());

}  // namespace board_code
