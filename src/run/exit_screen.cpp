/*
 * Draws a double-line box of three text rows, then a contact line and the caller's message.
 * ShowExitScreen works from top to bottom: FrameEdge and FrameRow each write one whole console
 * line and set the colours they need, so neither relies on the colour left by the other. The
 * status takes no part in the drawing and comes back unchanged.
 */
#include "run/exit_screen.h"

#include <string>

#include "support/console.h"
#include "support/cp437.h"
#include "support/text_helpers.h"

namespace {

constexpr int kFrameColour = 13;
constexpr int kTextColour = 14;
constexpr int kContactColour = 11;
constexpr int kMessageColour = 12;

constexpr std::string_view kNoticeTop = "New-files listings for the board";
constexpr std::string_view kNoticeBottom = "Exit statuses: qxlst --help";
constexpr std::string_view kContact =
    "                   Questions and exit statuses: see README.md or qxlst "
    "--help";

std::string Margin() { return std::string(19, ' '); }

// Corner, 39 bars, corner: 41 columns, the same as a FrameRow with its text centred in 39, so the
// sides meet the corners.
void FrameEdge(char left, char right) {
  SetTextColor(kFrameColour);
  ConsoleWrite(Margin() + left + std::string(39, cp437::kDoubleHorizontal) +
               right);
  ConsoleEndLine();
}

void FrameRow(std::string_view text) {
  SetTextColor(kFrameColour);
  ConsoleWrite(Margin() + cp437::kDoubleVertical);
  SetTextColor(kTextColour);
  ConsoleWrite(Centre(text, 39));
  SetTextColor(kFrameColour);
  ConsoleWrite(std::string(1, cp437::kDoubleVertical));
  ConsoleEndLine();
}

}  // namespace

int ShowExitScreen(int status, std::string_view title,
                   std::string_view message) {
  RestoreNormalColor();
  ClearScreen();
  ConsoleFreshLine();  // off a terminal the screen is not cleared
  ConsoleEndLine();
  ConsoleEndLine();
  FrameEdge(cp437::kDoubleTopLeft, cp437::kDoubleTopRight);
  FrameRow(title);
  FrameRow(kNoticeTop);
  FrameRow(kNoticeBottom);
  FrameEdge(cp437::kDoubleBottomLeft, cp437::kDoubleBottomRight);
  ConsoleEndLine();
  ConsoleEndLine();
  SetTextColor(kContactColour);
  ConsoleWrite(kContact);
  ConsoleEndLine();
  ConsoleEndLine();
  SetTextColor(kMessageColour);
  ConsoleWrite(Text(message));  // a joined text: at most 255 characters
  ConsoleEndLine();
  // Without this, whatever is printed next would inherit the message colour.
  RestoreNormalColor();
  return status;
}
