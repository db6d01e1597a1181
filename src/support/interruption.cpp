#include "support/interruption.h"

#include <signal.h>
#include <unistd.h>

#include "support/console.h"

namespace {

// Decided once at installation, so that the handler reads a plain flag.
volatile sig_atomic_t resetColours = 0;

void OnBreak(int) {
  // Only async-signal-safe calls here.
  if (resetColours) {
    static const char kReset[] = "\x1b[0m\n";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  _exit(255);
}

}  // namespace

void InstallInterruptionHandler() {
  resetColours = ConsoleIsLive() ? 1 : 0;
  signal(SIGINT, OnBreak);
}
