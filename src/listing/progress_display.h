// The progress shown while a listing is written: row 8 names the listing,
// row 10 the area being read, row 12 a spinner. On a terminal the rows are
// redrawn at most about 25 times a second, however fast the list goes by;
// off a terminal the display is a log with one line per job and per area.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/bounded_text.h"

struct ProgressDisplay {
  std::int64_t lastDrawNs = 0;
  Text area;
  bool areaPending = false;
  char spinner = 0;
  bool spinnerPending = false;
};

// Clears the screen and names the listing being written.
void ShowJob(ProgressDisplay& display, std::string_view outputPath);
// The area now being read.
void ShowArea(ProgressDisplay& display, std::string_view areaName);
// The spinner's new glyph.
void ShowSpinner(ProgressDisplay& display, char glyph);
// Row 10 announces the de-duplication of the uploaders' names.
void ShowDeduplicating(ProgressDisplay& display);
// Draws whatever is still pending, at once.
void FlushProgress(ProgressDisplay& display);
