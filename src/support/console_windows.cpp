// Windows: a console is switched to UTF-8 and ANSI sequences for the run
// and put back on every road out (the end of main, exit, the console
// handler); a console too old for ANSI sequences gets the plain log.
// Standard output and error are binary, so that the log's line ends stay
// LF as on Linux.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

#include "support/console_platform.h"

namespace {

HANDLE console = INVALID_HANDLE_VALUE;
UINT savedCodePage = 0;
DWORD savedMode = 0;

// A standard output that the parent left closed makes the runtime's
// descriptor calls fail with EBADF, which the console shrugs off, instead
// of ending the process.
void IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*,
                            unsigned, uintptr_t) {}

}  // namespace

bool PrepareStandardOutput() {
  _set_invalid_parameter_handler(IgnoreInvalidParameter);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  // A file, a pipe or NUL has no console mode.
  if (out == nullptr || out == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(out, &mode)) {
    return false;
  }
  console = out;
  savedMode = mode;
  savedCodePage = GetConsoleOutputCP();
  std::atexit(RestoreStandardOutput);
  SetConsoleOutputCP(CP_UTF8);
  return SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT |
                                 ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void RestoreStandardOutput() {
  if (console == INVALID_HANDLE_VALUE) return;
  SetConsoleMode(console, savedMode);
  SetConsoleOutputCP(savedCodePage);
}
