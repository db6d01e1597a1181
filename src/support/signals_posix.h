// The signals that end a run after its clean-up (POSIX builds only): the
// handler's, and the ones held back while a temporary file is made and
// registered.
#pragma once

#include <signal.h>

#include <cerrno>

// Ctrl-C, then those that stop a run from outside: a shutdown, `timeout`,
// a service stop, a hang-up, Ctrl-\, a user's or a timer's signal, a CPU
// limit. The fault signals keep their default action: after one, nothing
// of the process can be trusted to clean up.
inline constexpr int kInterruptionSignals[] = {
    SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,
    SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
};

inline void AddInterruptionSignals(sigset_t& set) {
  for (int signalNumber : kInterruptionSignals) sigaddset(&set, signalNumber);
}

// Holds the interruption signals back for its lifetime, so that the
// handler never runs between a file's making and its registration, nor
// while a name is being given; errno is kept across the release.
class InterruptionsHeld {
 public:
  InterruptionsHeld() {
    sigset_t interruptions;
    sigemptyset(&interruptions);
    AddInterruptionSignals(interruptions);
    sigprocmask(SIG_BLOCK, &interruptions, &before_);
  }
  ~InterruptionsHeld() {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before_, nullptr);
    errno = error;
  }
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

 private:
  sigset_t before_;
};
