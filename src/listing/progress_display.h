// The progress shown while a listing is written: row 8 names the listing,
// row 10 the area being read, row 12 a spinner. On a terminal the rows are
// redrawn at most about 25 times a second, however fast the list goes by;
// off a terminal the display is a log with one line per job and per area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/bounded_text.h"

struct ProgressDisplay {
  std::int64_t lastDrawNs = 0;
  Text area;
  bool areaPending = false;
  int spinnerPhase = 1;  // 1..4; starts anew with every job
  char spinner = 0;
  bool spinnerPending = false;
  int stepsBeforeClock = 0;  // spinner steps until the clock is read again
};

// The walk's spinner and the thanks section's turn opposite ways.
enum class SpinnerTurn { kForward, kBackward };

// Clears the screen and names the listing being written; the spinner
// starts again at its first phase.
void ShowJob(ProgressDisplay& display, std::string_view outputPath);
// The area now being read.
void ShowArea(ProgressDisplay& display, std::string_view areaName);
// Moves the spinner on by one phase, from wherever the last step of either
// turn left it.
void StepSpinner(ProgressDisplay& display, SpinnerTurn turn);
// The same steps times in a row.
void StepSpinnerTimes(ProgressDisplay& display, SpinnerTurn turn,
                      std::size_t steps);
// Clears the screen and shows text where the job is named (a wait before
// the first job); off a terminal, one log line.
void ShowNotice(ProgressDisplay& display, std::string_view text);
// Row 10 announces the de-duplication of the uploaders' names.
void ShowDeduplicating(ProgressDisplay& display);
// Draws whatever is still pending, at once.
void FlushProgress(ProgressDisplay& display);
