// How the board's bytes and colours reach a UTF-8 terminal, the same for
// the progress console and the listing viewer.
#pragma once

#include <string>
#include <string_view>

// Appends text for a UTF-8 terminal: text that is plainly UTF-8 already
// stays as it is, anything else is read as CP437; either way a control
// byte (0x00-0x1F, 0x7F) shows as its CP437 glyph and never acts on the
// terminal.
void AppendDisplayText(std::string& out, std::string_view text);

// The SGR parameters that draw DOS colour 0..15 as foreground (30-37,
// 90-97) and as background (40-47, 100-107).
int SgrForeground(int dosColour);
int SgrBackground(int dosColour);
