// Code page 437, the character set of the board's files, as Unicode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// What each CP437 byte becomes in one output format, its UTF-8 form or
// the format's escape for it, worked out once from the format's rule for
// one byte. Text then goes through it a run at a time: the bytes that
// stand for themselves are copied in one append.
class Cp437Table {
 public:
  // Appends what byte b becomes; at most kMostBytes bytes (a UTF-8 form
  // percent-encoded takes nine).
  using ByteRule = void (*)(std::string& out, unsigned char b);
  static constexpr std::size_t kMostBytes = 12;

  explicit Cp437Table(ByteRule rule);
  // Appends text, read as CP437, as the rule makes each byte.
  void Append(std::string& out, std::string_view text) const;
  // The same at out, which has room for kMostBytes per byte of text and
  // four more; returns the end of what was written.
  char* Put(char* out, std::string_view text) const;
  std::string_view Of(unsigned char b) const {
    return {bytes_[b].data(), length_[b]};
  }

 private:
  static constexpr std::size_t kSlot = 16;
  static_assert(kSlot - kMostBytes == 4);
  std::array<std::array<char, kSlot>, 256> bytes_{};
  std::array<std::uint8_t, 256> length_{};
  std::array<bool, 256> same_{};  // the byte is its own output
};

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
