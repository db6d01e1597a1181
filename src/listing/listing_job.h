// One listing to write, as a FILE= line of the configuration asks for it.
#pragma once

#include "support/bounded_text.h"

struct ListingJob {
  Text outputPath;
  bool colour = false;        // "/COLOUR"
  bool acknowledge = false;   // "/ACK"
  bool messageStyle = false;  // "/MESS"
  bool totals = false;        // "/TOTALS": files and bytes per area, in all
  bool listHidden = false;    // "/ALL": the areas that HIDE= hides, too
  Text headerPath;            // "/HEAD=PATH"; empty without one
  Text footerPath;            // "/FOOT=PATH"; empty without one
};

enum class ListingStyle { kPlain, kMessage, kColour };

// Colour wins over everything; message style needs /MESS without /COLOUR.
inline ListingStyle StyleOf(const ListingJob& job) {
  if (job.colour) return ListingStyle::kColour;
  if (job.messageStyle) return ListingStyle::kMessage;
  return ListingStyle::kPlain;
}
