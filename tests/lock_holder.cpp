// A helper of the end-to-end tests: takes the run's directory lock in the
// current directory exactly as a run does, says "locked" (or "not locked:
// why") on standard output, and keeps it until the given number of seconds
// (default 60) has passed or, on POSIX, SIGTERM comes; then gives it up as
// a run does. SIGKILL leaves behind what a killed run leaves.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/directory_lock.h"

namespace {

volatile std::sig_atomic_t stopped = 0;

void Stop(int) { stopped = 1; }

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  std::signal(SIGTERM, Stop);
  LockOutcome outcome =
      LockCurrentDirectory(std::chrono::milliseconds(0), [] {});
  if (outcome.result == LockResult::kLocked) {
    std::puts("locked");
  } else {
    std::printf("not locked: %s\n", outcome.detail.c_str());
  }
  std::fflush(stdout);
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!stopped && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ReleaseDirectoryLock();
  return 0;
}
