// A listing as its callers will see it: the board's inline colour codes
// parsed into runs of text and attribute, drawn on a terminal, written as
// UTF-8 text without codes, or written as an HTML page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The attribute a caller's screen starts in: light grey on black.
inline constexpr int kStartAttribute = 0x07;

enum class RunKind { kText, kClearScreen };

// A stretch of one listing line: text in one DOS text attribute (background
// in the high four bits, foreground in the low four), or a clear screen.
struct ListingRun {
  RunKind kind = RunKind::kText;
  std::string_view text;  // CP437 bytes of the line; empty for kClearScreen
  int attribute = kStartAttribute;
};

// Replaces runs with the runs of line. A colour code of
// listing/board_codes.h makes its attribute the one in effect and the clear
// screen code clears the screen; anything else, look-alikes included, is
// text. attribute is the one in effect where
// the line starts, and the one in effect where it ends is returned, since a
// colour holds until the next code. Text runs are never empty and point
// into line.
int SplitListingLine(std::string_view line, int attribute,
                     std::vector<ListingRun>& runs);

// text without its colour codes and screen clears, and the blanks around
// it: text itself where it has no code, else scratch, which runs helps to
// make.
std::string_view WithoutColourCodes(std::string_view text, std::string& scratch,
                                    std::vector<ListingRun>& runs);

enum class ViewStyle {
  kScreen,  // colours on a terminal that takes them, plain text elsewhere
  kHtml,    // one self-contained HTML page
  kColour,  // the terminal's colours wherever the output goes
  kText,    // plain text wherever the output goes
};

// Writes the listing at path to standard output in style. Returns the exit
// status: 0, or 1 after one line on standard error when path cannot be
// opened or read or standard output cannot be written; nothing more goes to
// standard output after such a failure.
// Requires: InitConsole has run.
int ViewListing(std::string_view path, ViewStyle style);
