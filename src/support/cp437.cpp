/*
 * Converts between CP437 bytes and UTF-8 through two glyph tables, which cover the control bytes
 * and the upper half. Going out, a byte is turned into a code point and then into UTF-8; a table
 * object stores such results once for all 256 byte values, so converting text needs only lookups
 * and copies. Coming back, text is meant to pass the UTF-8 check first, because the decoder behind
 * the reverse conversion does not validate sequences itself.
 */
#include "support/cp437.h"

#include <cstring>

namespace {

// Bytes 0x00-0x1F as the glyphs a DOS screen draws for them.
constexpr char32_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Bytes 0x80-0xFF.
constexpr char32_t kHighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

// Bytes 0x20 to 0x7E equal their code points and fall through to the last return; 0x7F sits in
// neither table and is answered on its own.
char32_t Cp437ToUnicode(unsigned char b) {
  if (b < 0x20) return kLowGlyphs[b];
  if (b == 0x7F) return 0x2302;
  if (b >= 0x80) return kHighGlyphs[b - 0x80];
  return b;
}

// The size of c picks one to four bytes, six bits going into each byte after the first: 0x2302
// gives E2 8C 82. Surrogates and values above 0x10FFFF are not rejected here.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Cp437Table::Cp437Table(ByteRule rule) {
  std::string made;
  for (int b = 0; b < 256; ++b) {
    made.clear();
    rule(made, static_cast<unsigned char>(b));
    // Keeps the copy inside the 16-byte slot and the length within the bound that Put's callers
    // size their buffers by.
    if (made.size() > kMostBytes) made.resize(kMostBytes);
    std::memcpy(bytes_[b].data(), made.data(), made.size());
    length_[b] = static_cast<std::uint8_t>(made.size());
    same_[b] = made.size() == 1 && made[0] == static_cast<char>(b);
  }
}

// Bytes marked in same_ are gathered into a run and appended together; the byte that ends a run is
// then replaced from its slot. Empty text never enters the loop.
void Cp437Table::Append(std::string& out, std::string_view text) const {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const char* run = at;
    while (at != end && same_[static_cast<unsigned char>(*at)]) ++at;
    if (at != run) out.append(run, static_cast<std::size_t>(at - run));
    if (at == end) break;
    const unsigned char b = static_cast<unsigned char>(*at++);
    out.append(bytes_[b].data(), length_[b]);
  }
}

char* Cp437Table::Put(char* out, std::string_view text) const {
  // A whole slot stored whatever the length: one move, no branch.
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Writes 16 bytes but advances by 12 at most, so the next store overwrites the surplus. For
    // three input bytes the last store starts no later than 24 and ends by 40, which is 3 * 12 +
    // 4.
    std::memcpy(out, bytes_[b].data(), kSlot);
    out += length_[b];
  }
  return out;
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  // Built on the first call and shared by later ones; the lambda captures nothing, so it converts
  // to the plain function pointer ByteRule.
  static const Cp437Table kUtf8([](std::string& made, unsigned char b) {
    AppendUtf8(made, Cp437ToUnicode(b));
  });
  kUtf8.Append(out, text);
}

bool LooksLikeUtf8(std::string_view text) {
  bool high = false;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    high = true;
    std::size_t extra;
    char32_t min;
    // 0xC0 and 0xC1 could only begin overlong forms, 0xF5 and up would pass 0x10FFFF, and 0x80 to
    // 0xBF cannot lead.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes.
    char32_t c = b & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Refuses what the byte patterns alone let through: E0 80 80 decodes to 0, below 0x800, and F4
    // 90 80 80 to 0x110000.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return high;
}

namespace {

// The code point at text[i] of well-formed UTF-8; i moves past it.
char32_t TakeUtf8(std::string_view text, std::size_t& i) {
  const unsigned char b = static_cast<unsigned char>(text[i++]);
  if (b < 0x80) return b;
  const std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> extra);
  for (std::size_t k = 0; k < extra && i < text.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

std::size_t AppendUtf8AsCp437(std::string& out, std::string_view text) {
  std::size_t unshown = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = TakeUtf8(text, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Searches the upper table backwards from glyph to byte: 0x00E9 stands at index 2 and becomes
    // 0x82.
    int byte = -1;
    for (int b = 0x80; b <= 0xFF && byte < 0; ++b) {
      if (kHighGlyphs[b - 0x80] == c) byte = b;
    }
    if (c == 0x2302) byte = 0x7F;
    if (byte < 0) ++unshown;
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return unshown;
}
