// The signals that end a run after its clean-up (POSIX builds only): the
// handler's, and the ones held back while a temporary file is made and
// registered.
#pragma once

#include <signal.h>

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
