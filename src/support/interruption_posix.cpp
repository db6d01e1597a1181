#include "support/interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "support/console.h"
#include "support/signals_posix.h"

namespace {

// Decided once at installation, so that the handler reads plain values.
volatile sig_atomic_t resetColours = 0;
std::atomic<const char*> temporaryFile{nullptr};
std::atomic<int> temporaryDirectory{AT_FDCWD};
std::atomic<const char*> lockFile{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

void OnInterruption(int signalNumber) {
  // Only async-signal-safe calls here.
  if (const char* path = temporaryFile.load()) {
    unlinkat(temporaryDirectory.load(), path, 0);
  }
  if (const char* name = lockFile.load()) unlink(name);
  if (resetColours) {
    static const char kReset[] = "\x1b[0m\n";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  if (signalNumber == SIGINT) _exit(255);
  // Dying by the signal itself tells the parent what happened.
  signal(signalNumber, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signalNumber);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

void Install(int signalNumber) {
  struct sigaction old;
  if (sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action = {};
  action.sa_handler = OnInterruption;
  sigemptyset(&action.sa_mask);
  // Whichever comes first does the removing; the others wait for it.
  AddInterruptionSignals(action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallInterruptionHandler() {
  resetColours = ConsoleIsLive() ? 1 : 0;
  for (int signalNumber : kInterruptionSignals) Install(signalNumber);
  // A file size limit makes the write fail with EFBIG instead, which takes
  // the I/O road and its clean-up.
  signal(SIGXFSZ, SIG_IGN);
}

void RegisterTemporaryFile(const char* path) {
  RegisterTemporaryFileAt(AT_FDCWD, path);
}

void RegisterTemporaryFileAt(int directory, const char* name) {
  temporaryDirectory.store(directory);
  temporaryFile.store(name);
}

void ForgetTemporaryFile() { temporaryFile.store(nullptr); }

void RegisterLockFile(const char* name) { lockFile.store(name); }

void ForgetLockFile() { lockFile.store(nullptr); }

const char* InterruptionStatusLines() {
  return "  255 interrupted by Ctrl-C; SIGTERM and SIGHUP end the run by that "
         "signal\n";
}
