// qxlst: new-files listings for a bulletin board, from its upload list.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "run/check.h"
#include "run/configuration.h"
#include "run/driver.h"
#include "run/usage.h"
#include "support/console.h"
#include "support/helper_thread.h"
#include "support/interruption.h"
#include "view/listing_view.h"

// The build passes the project version in; it is kept nowhere else.
#ifndef QXLST_VERSION
#error "QXLST_VERSION must be defined by the build"
#endif

namespace {

[[noreturn]] void PrintAndExit(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    ConsoleWrite(text.substr(0, end));
    ConsoleEndLine();
    text = end == std::string_view::npos ? "" : text.substr(end + 1);
  }
  std::exit(0);
}

// `--show FILE` and `--html FILE`: a listing as the board's callers see it.
int ViewCommand(int argc, char** argv) {
  std::string_view command = argv[1];
  if (argc != 3) {
    WriteStandardError("Usage: qxlst --show FILE | --html FILE\n");
    return 1;
  }
  return ViewListing(argv[2], command == "--html" ? ViewStyle::kHtml
                                                   : ViewStyle::kScreen);
}

// `--check [-v] [CONFIG]`, the flag on either side of the path.
int CheckCommand(int argc, char** argv) {
  CheckDetail detail = CheckDetail::kFindings;
  std::string_view configPath = kDefaultConfigPath;
  bool pathGiven = false;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-v" || arg == "--verbose") {
      detail = CheckDetail::kNotes;
    } else if (!pathGiven) {
      configPath = arg;
      pathGiven = true;
    }
  }
  std::optional<std::int64_t> clock;
#ifdef QXLST_TEST_CLOCK
  // The test build's night, as its runs have it.
  if (const char* fixed = std::getenv("QXLST_TEST_CLOCK")) {
    clock = std::strtoll(fixed, nullptr, 10);
  }
#endif
  return RunCheck(configPath, detail, clock);
}

// `--announce-again`, before or after CONFIG: taken out of the arguments,
// so that the run finds its configuration where it always does.
bool TakeAnnounceAgain(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--announce-again") continue;
    for (int j = i; j + 1 <= argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  InitConsole();
  std::string_view first = argc > 1 ? argv[1] : "";
  // A check writes nothing and draws nothing, so an interruption needs no
  // handler of ours, and writes no escape either.
  if (first == "--check") return CheckCommand(argc, argv);
  InstallInterruptionHandler();
  if (first == "--help" || first == "-h") PrintAndExit(UsageText());
  if (first == "--version") PrintAndExit("qxlst " QXLST_VERSION);
  if (first == "--show" || first == "--html") return ViewCommand(argc, argv);
  RunOptions options;
  options.version = QXLST_VERSION;
  options.announceAgain = TakeAnnounceAgain(argc, argv);
#ifdef QXLST_LOCK_PATIENCE_SECONDS
  // A test build that must not wait ten minutes to see a run give up.
  options.lockPatience = std::chrono::seconds(QXLST_LOCK_PATIENCE_SECONDS);
#endif
#ifdef QXLST_TEST_CLOCK
  // A test build whose packets are known to the byte. No shipped program
  // reads this: a fixed clock repeats MSGIDs, and tossers drop repeats.
  if (const char* fixed = std::getenv("QXLST_TEST_CLOCK")) {
    options.packetClock = std::strtoll(fixed, nullptr, 10);
  }
#endif
  // Without memory even for the road out nothing runs, not even the
  // helper's start in FinishHelperWork.
  if (!ReserveMemoryForTheRoadOut()) return ReportNoMemory(argc, argv);
  const int status = RunQxlst(argc, argv, options);
  // The last removed files are freed before the status reaches the caller.
  FinishHelperWork();
  return status;
}
