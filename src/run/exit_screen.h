// The framed screen every run ends on, with the exit status a calling
// script acts on.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// The title every caller passes.
inline constexpr std::string_view kExitTitle =
    " VU Diradediz - Uzorarod Udorev Erivi. ";

// Exit statuses; 4 is never used.
enum ExitStatus : int {
  kStatusOk = 0,
  kStatusNoConfiguration = 1,
  kStatusBadConfiguration = 2,
  kStatusNoOutput = 2,
  kStatusNoInput = 3,
  kStatusNoCreditFile = 5,
  kStatusCreditFileNotReopened = 6,
  kStatusNoHeaderFile = 7,
  kStatusNoFooterFile = 7,
};

// An anticipated failure: it ends the run through the exit screen at once,
// with its own status and message.
struct RunFailure {
  int status;
  std::string message;
  // What to mend, for the one standard-error line that a run ending with
  // status 1, 2 or 3 writes (a cron mail shows it; the screen is cleared),
  // and one of another status when it has a cause.
  std::string cause = {};

  RunFailure Because(std::string why) && {
    cause = std::move(why);
    return std::move(*this);
  }
};

// Draws the exit screen with message as its last line and returns status,
// which the process then ends with.
int ShowExitScreen(int status, std::string_view title,
                   std::string_view message);
