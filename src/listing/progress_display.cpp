#include "listing/progress_display.h"

#include "support/clock.h"
#include "support/console.h"

namespace {

constexpr std::int64_t kFrameNs = 40'000'000;  // about 25 frames a second
// The spinner steps once per file, a few dozen nanoseconds apart on a
// large list: reading the clock at every step would cost more than the
// step. Every 64th is often enough for the frames.
constexpr int kStepsPerClockRead = 64;
constexpr int kLabelColour = 7;
constexpr int kValueColour = 14;

std::int64_t NowNs() { return MonotonicNanoseconds(); }

void Draw(ProgressDisplay& display) {
  if (display.areaPending) {
    GotoXY(22, 10);
    ClearToEndOfLine();
    ConsoleWrite(display.area);
    display.areaPending = false;
  }
  if (display.spinnerPending) {
    GotoXY(22, 12);
    ConsoleWrite(std::string_view(&display.spinner, 1));
    display.spinnerPending = false;
  }
  display.lastDrawNs = NowNs();
}

// Drawing every change of a long list would make the terminal the
// bottleneck; the state is kept and only drawn once a frame is due.
void DrawWhenDue(ProgressDisplay& display) {
  if (NowNs() - display.lastDrawNs >= kFrameNs) Draw(display);
}

void LogLine(std::string_view label, std::string_view value) {
  ConsoleWrite(label);
  ConsoleWrite(value);
  ConsoleEndLine();
}

}  // namespace

void ShowJob(ProgressDisplay& display, std::string_view outputPath) {
  display = ProgressDisplay{};
  if (!ConsoleIsLive()) {
    LogLine("Now processing file: ", outputPath);
    return;
  }
  ClearScreen();
  GotoXY(1, 8);
  SetTextColor(kLabelColour);
  ConsoleWrite("Now processing file: ");
  SetTextColor(kValueColour);
  ConsoleWrite(outputPath);
  GotoXY(1, 10);
  SetTextColor(kLabelColour);
  ConsoleWrite("Now Accessing Area:");
  SetTextColor(kValueColour);
}

void ShowNotice(ProgressDisplay& display, std::string_view text) {
  display = ProgressDisplay{};
  if (!ConsoleIsLive()) {
    LogLine(text, "");
    return;
  }
  ClearScreen();
  GotoXY(1, 8);
  SetTextColor(kLabelColour);
  ConsoleWrite(text);
}

void ShowArea(ProgressDisplay& display, std::string_view areaName) {
  if (!ConsoleIsLive()) {
    LogLine("Now Accessing Area: ", areaName);
    return;
  }
  display.area.Assign(areaName);
  display.areaPending = true;
  DrawWhenDue(display);
}

void StepSpinner(ProgressDisplay& display, SpinnerTurn turn) {
  // The glyphs of phases 1..4.
  static constexpr char kForward[] = {'-', '/', '|', '\\'};
  static constexpr char kBackward[] = {'/', '-', '\\', '|'};
  if (++display.spinnerPhase == 5) display.spinnerPhase = 1;
  if (!ConsoleIsLive()) return;
  const char* glyphs = turn == SpinnerTurn::kForward ? kForward : kBackward;
  display.spinner = glyphs[display.spinnerPhase - 1];
  display.spinnerPending = true;
  if (--display.stepsBeforeClock > 0) return;
  display.stepsBeforeClock = kStepsPerClockRead;
  DrawWhenDue(display);
}

void StepSpinnerTimes(ProgressDisplay& display, SpinnerTurn turn,
                      std::size_t steps) {
  // Off a terminal only the phase is kept, for the next step to go on
  // from.
  if (!ConsoleIsLive()) {
    display.spinnerPhase =
        static_cast<int>((display.spinnerPhase - 1 + steps % 4) % 4) + 1;
    return;
  }
  for (std::size_t i = 0; i < steps; ++i) StepSpinner(display, turn);
}

void ShowDeduplicating(ProgressDisplay& display) {
  if (!ConsoleIsLive()) {
    ConsoleWrite("Processing Upload List...");
    ConsoleEndLine();
    return;
  }
  FlushProgress(display);
  GotoXY(1, 10);
  SetTextColor(kLabelColour);
  ClearToEndOfLine();
  ConsoleWrite("Processing Upload List...");
  SetTextColor(kValueColour);
}

void FlushProgress(ProgressDisplay& display) {
  if (ConsoleIsLive() && (display.areaPending || display.spinnerPending)) {
    Draw(display);
  }
}
