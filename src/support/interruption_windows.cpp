// Windows: the console's events arrive on a thread of their own, which
// ends the process from there once the temporary listing is gone and the
// console is put back. Ctrl-C and Ctrl-Break end the run as SIGINT does on
// Linux; closing the window, logging off and shutting down as SIGTERM does.
#include "support/interruption.h"

#include <windows.h>

#include <atomic>

#include "support/console.h"
#include "support/console_platform.h"
#include "support/windows_files.h"

namespace {

// The status of a console event that stands for SIGTERM: the one a shell
// shows for a run ended by SIGTERM on Linux, so that a batch file's
// ERRORLEVEL tests read alike.
constexpr UINT kInterruptedStatus = 255;
constexpr UINT kTerminatedStatus = 128 + 15;

std::atomic<bool> resetColours{false};
std::atomic<const char*> temporaryFile{nullptr};
std::atomic_flag ending = ATOMIC_FLAG_INIT;

UINT StatusOfEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return kInterruptedStatus;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return kTerminatedStatus;
    default:
      return 0;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const UINT status = StatusOfEvent(event);
  if (status == 0) return FALSE;
  // Whichever event comes first does the removing; the others wait for it.
  if (ending.test_and_set()) {
    Sleep(INFINITE);
  }
  if (const char* path = temporaryFile.load()) {
    DeleteFileW(WideNameOf(path).c_str());
  }
  if (resetColours.load()) {
    static const char kReset[] = "\x1b[0m\n";
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kReset, sizeof kReset - 1,
              &written, nullptr);
  }
  RestoreStandardOutput();
  // Not ExitProcess: the main thread may hold the runtime's locks, which a
  // process detaching its libraries would wait for.
  TerminateProcess(GetCurrentProcess(), status);
  return TRUE;
}

}  // namespace

// A Ctrl-C that the run inherited as ignored (a process group started
// that way) never reaches the handler, so it stays ignored with no more
// to do.
void InstallInterruptionHandler() {
  resetColours = ConsoleIsLive();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RegisterTemporaryFile(const char* path) { temporaryFile.store(path); }

void ForgetTemporaryFile() { temporaryFile.store(nullptr); }

const char* InterruptionStatusLines() {
  return "  255 interrupted by Ctrl-C or Ctrl-Break\n"
         "  143 ended when its console is closed, or by a logoff or a "
         "shutdown\n";
}
