// The centred header a listing gives each file area: the area's name
// between shade blocks, with colour codes in the colour style.
#pragma once

#include <string_view>

#include "support/bounded_text.h"

// The colour header: blue, the four shades, a blank, white, the name, a
// blank, blue, the shades again the other way round, white (the codes of
// listing/board_codes.h); cut at 255 characters.
Text ColourAreaHeader(std::string_view areaName);
// The plain header: the shades, a blank, the name, a blank, the shades.
Text PlainAreaHeader(std::string_view areaName);
// The plain header of a part of a listing that begins inside the area:
// " (continued)" after the name, which is cut so that the header, centred
// in 80 columns, ends by column 79.
Text ContinuedAreaHeader(std::string_view areaName);
// The area name inside a colour header: the header without its front and
// back frames (13 characters each); empty when nothing is left.
Text StripAreaFrame(std::string_view colourHeader);
