/*
 * Puts an area name between two shade frames, in colour or plain, and takes a colour header apart
 * again. Framed joins the pieces for all three builders. StripAreaFrame cuts by the lengths of the
 * same colour frames, so a change to a frame carries over to both directions. The frames are
 * strings built during static initialisation, so static initialisers elsewhere can't rely on them.
 */
#include "listing/area_header.h"

#include <string>

#include "listing/board_codes.h"
#include "support/cp437.h"

namespace {

const std::string kColourFront =
    std::string(board_code::kBlue) + cp437::kLightShade + cp437::kMediumShade +
    cp437::kDarkShade + cp437::kFullBlock + " " + board_code::kWhite;
const std::string kColourBack = std::string(" ") + board_code::kBlue +
                                cp437::kFullBlock + cp437::kDarkShade +
                                cp437::kMediumShade + cp437::kLightShade +
                                board_code::kWhite;
const std::string kPlainFront = std::string() + cp437::kLightShade +
                                cp437::kMediumShade + cp437::kDarkShade +
                                cp437::kFullBlock + " ";
const std::string kPlainBack = std::string(" ") + cp437::kFullBlock +
                               cp437::kDarkShade + cp437::kMediumShade +
                               cp437::kLightShade;

Text Framed(std::string_view front, std::string_view name,
            std::string_view back) {
  Text header(front);
  header.Append(name);
  header.Append(back);
  return header;
}

}  // namespace

Text ColourAreaHeader(std::string_view areaName) {
  return Framed(kColourFront, areaName, kColourBack);
}

Text PlainAreaHeader(std::string_view areaName) {
  return Framed(kPlainFront, areaName, kPlainBack);
}

Text ContinuedAreaHeader(std::string_view areaName) {
  constexpr std::string_view kContinued = " (continued)";
  constexpr std::size_t kWidest = 79;
  // The frames take 5 characters each and the suffix 12, so 79 - 5 - 5 - 12 leaves 57 for the
  // name.
  const std::size_t room =
      kWidest - kPlainFront.size() - kPlainBack.size() - kContinued.size();
  Text name(areaName.substr(0, room));
  name.Append(kContinued);
  return Framed(kPlainFront, name, kPlainBack);
}

Text StripAreaFrame(std::string_view colourHeader) {
  const std::size_t frames = kColourFront.size() + kColourBack.size();
  // Also keeps the subtraction below from wrapping round; a header of 30 characters leaves 30 - 26
  // = 4 for the name.
  if (colourHeader.size() <= frames) return Text();
  return Text(
      colourHeader.substr(kColourFront.size(), colourHeader.size() - frames));
}
