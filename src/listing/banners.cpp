/*
 * Writes the top and bottom of a listing in one of three styles, which StyleOf picks from the job.
 * The two boxed styles share the helpers that build the edges and rows as strings, and differ in
 * indent and colour codes. The widths are counted by hand, so a change to the box, the tab or a
 * text has to be carried through the matching counts.
 */
#include "listing/banners.h"

#include <string>

#include "listing/board_codes.h"
#include "support/cp437.h"

namespace {

constexpr std::string_view kTitle = "VU Vodorer - New Files Listings - v1.51";
constexpr std::string_view kNoticeTop =
    "The newest files on this board, area by area";
constexpr std::string_view kNoticeBottom =
    "Made from the board's upload list by qxlst";
constexpr std::string_view kTab = "List of new files.";
// Characters between the box's sides. BoxRow subtracts a text's length from it unsigned, so a
// longer text would wrap round to a huge count of blanks.
constexpr std::size_t kBoxInterior = 49;

std::string Run(char c, std::size_t count) { return std::string(count, c); }
std::string Blanks(std::size_t count) { return Run(' ', count); }

// The box's top edge, its lower edge with the two tab joints, and the tab's
// own lower edge; the joints stand above the tab's sides.
std::string BoxTop() {
  return cp437::kDoubleTopLeft + Run(cp437::kDoubleHorizontal, kBoxInterior) +
         cp437::kDoubleTopRight;
}
std::string BoxBottom() {
  // 7 + 1 + 34 + 1 + 6 = 49, the width of the interior, so both edges end in the same column.
  return cp437::kDoubleBottomLeft + Run(cp437::kDoubleHorizontal, 7) +
         cp437::kDoubleDownSingle + Run(cp437::kDoubleHorizontal, 34) +
         cp437::kDoubleDownSingle + Run(cp437::kDoubleHorizontal, 6) +
         cp437::kDoubleBottomRight;
}
std::string TabBottom() {
  return cp437::kSingleBottomLeft + Run(cp437::kSingleHorizontal, 34) +
         cp437::kSingleBottomRight;
}

// A box row: text centred in the interior (odd blank on the right), with
// the colour codes, when given, directly around the text and the frame.
std::string BoxRow(std::string_view text, std::string_view textColour,
                   std::string_view frameColour) {
  // The 44 characters of kNoticeTop leave 5 blanks: 2 on the left, 3 on the right. Colour codes
  // aren't counted, as they take no column on the screen.
  std::size_t left = (kBoxInterior - text.size()) / 2;
  std::size_t right = kBoxInterior - text.size() - left;
  std::string row(1, cp437::kDoubleVertical);
  row += Blanks(left);
  row += textColour;
  row += text;
  row += Blanks(right);
  row += frameColour;
  row += cp437::kDoubleVertical;
  return row;
}

void WriteColourBanner(TextWriter& listing) {
  const std::string indent = Blanks(15);
  listing.EndLine();
  using namespace board_code;
  listing.WriteLine(kClearScreen + indent + kLightMagenta + BoxTop());
  for (std::string_view text : {kTitle, kNoticeTop, kNoticeBottom}) {
    listing.WriteLine(indent + BoxRow(text, kYellow, kLightMagenta));
  }
  // Needs no colour code: the last row left light magenta on.
  listing.WriteLine(indent + BoxBottom());
  // The left joint stands after 15 + 1 + 7 = 23 characters, hence the 23 blanks; 9 + 18 + 7 fills
  // the 34 columns between the tab's sides.
  listing.WriteLine(kWhite + Blanks(23) + kLightMagenta +
                    cp437::kSingleVertical + Blanks(9) + kWhite +
                    std::string(kTab) + Blanks(7) + kLightMagenta +
                    cp437::kSingleVertical);
  listing.WriteLine(kWhite + Blanks(23) + kLightMagenta + TabBottom());
}

void WritePlainBanner(TextWriter& listing) {
  const std::string indent = Blanks(13);
  listing.EndLine();
  listing.WriteLine(indent + BoxTop());
  for (std::string_view text : {kTitle, kNoticeTop, kNoticeBottom}) {
    listing.WriteLine(indent + BoxRow(text, "", ""));
  }
  listing.WriteLine(indent + BoxBottom());
  // Two blanks fewer than in colour, as the box is indented by 13: 13 + 1 + 7 = 21.
  listing.WriteLine(Blanks(21) + cp437::kSingleVertical + Blanks(9) +
                    std::string(kTab) + Blanks(7) + cp437::kSingleVertical);
  listing.WriteLine(Blanks(21) + TabBottom());
}

// Uses neither colour codes nor box characters, and leaves kNoticeBottom out.
void WriteMessageBanner(TextWriter& listing) {
  listing.EndLine();
  listing.WriteLine(Blanks(19) + std::string(kTitle));
  listing.WriteLine(Blanks(18) + std::string(kNoticeTop));
  // Capitals here, unlike the tab of the boxed styles.
  listing.WriteLine(Blanks(31) + "List of New Files.");
}

}  // namespace

void WriteBanner(TextWriter& listing, const ListingJob& job) {
  switch (StyleOf(job)) {
    case ListingStyle::kColour:
      WriteColourBanner(listing);
      break;
    case ListingStyle::kMessage:
      WriteMessageBanner(listing);
      break;
    case ListingStyle::kPlain:
      WritePlainBanner(listing);
      break;
  }
}

void WriteCreditLine(TextWriter& listing, const ListingJob& job) {
  // Comes before the switch, so a message listing still gets this empty line, though no credit.
  listing.EndLine();
  switch (StyleOf(job)) {
    case ListingStyle::kColour: {
      using namespace board_code;
      listing.WriteLine(kLightGreen + Blanks(24) + kWhite +
                        "Listing written by " + kYellow + "qxlst" + kWhite +
                        " from the board's upload list");
      break;
    }
    case ListingStyle::kMessage:
      break;
    case ListingStyle::kPlain:
      listing.WriteLine(Blanks(24) +
                        "Listing written by qxlst from the board's upload list");
      break;
  }
}
