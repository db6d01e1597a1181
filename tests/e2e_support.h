// Running the built qxlst in a scratch directory and comparing what it
// wrote, byte for byte, for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "test_files.h"

struct RunResult {
  int status = -1;        // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string output;     // standard output and standard error together
};

// The programs an end-to-end test can start (see ProgramArgv).
enum class Program {
  kShipped,
  kShortPatience,
  kTestClock,
  kLockHolder,
  kFileHolder,  // Windows only
};

// Runs qxlst with args in dir, standard input from /dev/null, standard
// output captured. env entries "NAME=VALUE" are added; "NAME=" alone
// removes NAME. Under Wine a start that gave no output at all is tried
// again, at most twice.
RunResult RunQxlst(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {},
                   Program program = Program::kShipped);

// word in single quotes for sh, each quote inside closed, escaped and
// reopened.
std::string ShellQuote(const std::string& word);

// Runs a shell command line in dir (for `script`, which gives a terminal).
RunResult RunShell(const std::string& dir, const std::string& command);

// Runs a shell command line in dir on a pseudo-terminal of script(1),
// standard input from /dev/null. For a Windows build what Wine's console
// adds is taken out (WithoutWineTerminalAdditions), so that the output is
// the program's own bytes, as a Linux build's is when the command line
// starts with `stty -onlcr`.
RunResult RunOnTerminal(const std::string& dir, const std::string& command);

// What Wine's console adds to a Windows program's output on a terminal,
// taken out: the cursor hidden and shown around every write, window
// titles, the CRs before a line end, and a write's trailing blanks drawn
// as "erase to the end of the line, move right n". Everything else is left,
// so a wrong colour, a missing text or a stray escape still shows.
std::string WithoutWineTerminalAdditions(std::string_view out);

// The program under test: the Linux build this driver was built with, or,
// when QXLST_WINDOWS_BINARY names one, a Windows build run through Wine
// (QXLST_WINDOWS_SHORT_PATIENCE_BINARY naming its short-patience twin,
// QXLST_WINDOWS_TEST_CLOCK_BINARY its twin with a fixed packet clock and
// QXLST_WINDOWS_LOCK_HOLDER the helper that holds a directory's lock,
// QXLST_WINDOWS_FILE_HOLDER the one that holds a file without sharing it).
bool TestingWindowsBuild();
// The words that start program: its path, after "wine" for a Windows build.
std::vector<std::string> ProgramArgv(Program program = Program::kShipped);
// The same, quoted for a shell command line.
std::string ProgramCommand(Program program = Program::kShipped);

// For one case of a table that cannot hold for a Windows build: true, with
// the case and the reason printed, when the case is to be left out.
bool SkipCaseOnWindows(std::string_view name, std::string_view reason);

// Reasons shared by the tests left out for a Windows build.
inline constexpr const char* kNoConsoleEvents =
    "Wine cannot send the console's close, logoff or shutdown events (it "
    "ends the program outright on SIGTERM and SIGHUP)";
inline constexpr const char* kNoUnixLinks =
    "Wine shows a Unix symbolic link as the file it leads to; Windows links "
    "are reparse points, which the driver cannot make";

// For a test that cannot hold for a Windows build; the reason is printed.
#define SKIP_ON_WINDOWS(reason)                                    \
  if (TestingWindowsBuild()) GTEST_SKIP() << "Windows build: " << reason

// The MSGID lines of the packets (".pkt") in folder, but those named in
// skip; a killed run's temporary is no packet yet.
std::set<std::string> MsgidsOfPackets(const std::string& folder,
                                      const std::vector<std::string>& skip = {});
