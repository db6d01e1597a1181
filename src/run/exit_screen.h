// The framed screen every run ends on, with the exit status a calling
// script acts on.
#pragma once

#include <string>
#include <string_view>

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
};

// Draws the exit screen with message as its last line and returns status,
// which the process then ends with.
int ShowExitScreen(int status, std::string_view title,
                   std::string_view message);
