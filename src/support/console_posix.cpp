#include <signal.h>
#include <unistd.h>

#include "support/console_platform.h"

bool PrepareStandardOutput() {
  signal(SIGPIPE, SIG_IGN);
  return isatty(STDOUT_FILENO);
}

// A terminal keeps no state of ours beyond the colours, which the run
// resets itself.
void RestoreStandardOutput() {}
