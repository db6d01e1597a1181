#include "support/display_text.h"

#include "support/cp437.h"

namespace {

// DOS numbers blue, green, red as bits 0, 1, 2; ANSI numbers red first.
// Bit 3 (bright) is kept: 0-7 normal, 8-15 bright.
int AnsiIndex(int dosColour) {
  int base = ((dosColour & 1) << 2) | (dosColour & 2) | ((dosColour & 4) >> 2);
  return base | (dosColour & 8);
}

}  // namespace

void AppendDisplayText(std::string& out, std::string_view text) {
  if (!LooksLikeUtf8(text)) {
    AppendCp437AsUtf8(out, text);
    return;
  }
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      AppendUtf8(out, Cp437ToUnicode(b));
    } else {
      out += c;
    }
  }
}

int SgrForeground(int dosColour) {
  int ansi = AnsiIndex(dosColour & 15);
  return ansi < 8 ? 30 + ansi : 90 + ansi - 8;
}

int SgrBackground(int dosColour) {
  int ansi = AnsiIndex(dosColour & 15);
  return ansi < 8 ? 40 + ansi : 100 + ansi - 8;
}
