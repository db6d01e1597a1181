// Code page 437, the character set of the board's files, as Unicode.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode code point that CP437 byte b shows as on a DOS screen. The
// control bytes show as their screen glyphs (0x01 as a smiling face and so
// on) and NUL as a blank, so that no byte can act as a terminal control.
char32_t Cp437ToUnicode(unsigned char b);

// Appends the UTF-8 form of code point c to out.
void AppendUtf8(std::string& out, char32_t c);

// Appends text, read as CP437, to out as UTF-8.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

// True when text is well-formed UTF-8 that holds at least one byte above
// 0x7F, so that it was plainly written as UTF-8 rather than CP437.
bool LooksLikeUtf8(std::string_view text);

// Appends text, well-formed UTF-8 (LooksLikeUtf8), to out as CP437: each
// character as the byte that shows it, "?" where no byte from 0x20 up
// does (the control bytes' glyphs would be read as controls). Returns how
// many became "?".
std::size_t AppendUtf8AsCp437(std::string& out, std::string_view text);

// The CP437 frame and shade bytes the board's screens are drawn with.
namespace cp437 {
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleVertical = '\xBA';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';
constexpr char kDoubleDownSingle = '\xD1';
constexpr char kSingleVertical = '\xB3';
constexpr char kSingleBottomLeft = '\xC0';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kSingleBottomRight = '\xD9';
constexpr char kLightShade = '\xB0';
constexpr char kMediumShade = '\xB1';
constexpr char kDarkShade = '\xB2';
constexpr char kFullBlock = '\xDB';
}  // namespace cp437
