// The run's refusals: every anticipated failure, with the status it ends
// the run with and the message of its exit screen. The run raises them and
// `--check` predicts them, both from this one table.
#pragma once

#include <string_view>

#include "run/exit_screen.h"

// Where the walk collects the uploaders for the thanks section, in the
// current directory.
inline constexpr std::string_view kCreditFileName = "QXLST151.$$$";

enum class Refusal {
  kNoConfiguration,        // the configuration cannot be opened
  kBadConfiguration,       // its header is incomplete
  kNoOutput,               // a listing cannot be created
  kNoInput,                // the upload list cannot be opened
  kNoCreditFile,           // the credit file cannot be created
  kCreditFileNotReopened,  // nor read back for the thanks section
  kNoHeaderFile,           // "/HEAD=" names no file that can be read
  kNoFooterFile,           // "/FOOT=" likewise
  kJobNotPossible,         // a job's options need a key, or exclude each
                           // other; path says which
  kBadSourceDate,          // a data file's time: SOURCE_DATE_EPOCH is set
                           // but is no time; path is its value, quoted
};

// Every refusal, in the table's order, for whoever lists them all.
inline constexpr Refusal kEveryRefusal[] = {
    Refusal::kNoConfiguration, Refusal::kBadConfiguration,
    Refusal::kNoOutput,        Refusal::kNoInput,
    Refusal::kNoCreditFile,    Refusal::kCreditFileNotReopened,
    Refusal::kNoHeaderFile,    Refusal::kNoFooterFile,
    Refusal::kJobNotPossible,  Refusal::kBadSourceDate,
};

// The failure a refusal ends the run with. path completes the messages
// that name a file (or, for kJobNotPossible, say why); the credit file's
// messages name it themselves.
RunFailure Refuse(Refusal refusal, std::string_view path = {});

// Why a packet's folder is refused, in the run's cause and in --check.
inline constexpr char kThroughAnotherUsersLink[] =
    "leads through another user's link in a directory shared by all (sticky "
    "and writable for all)";

// Why a SOURCE_DATE_EPOCH refuses the data files, after its value, in the
// run's cause and in --check.
inline constexpr std::string_view kSourceDateWhy =
    "is not a number of seconds since 1970 in decimal digits alone, up to "
    "253402300799 (the end of year 9999); /JSON and /ATOM are refused rather "
    "than dated by the clock";
