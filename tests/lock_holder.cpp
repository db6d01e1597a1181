// A Windows helper of the end-to-end tests: takes the run's directory lock
// in the current directory exactly as a run does, says "locked" (or "not
// locked") on standard output, and keeps it until killed or until the
// given number of seconds (default 60) has passed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/directory_lock.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  LockResult result =
      LockCurrentDirectory(std::chrono::milliseconds(0), [] {});
  std::puts(result == LockResult::kLocked ? "locked" : "not locked");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(seconds) * 1000);
  return 0;
}
