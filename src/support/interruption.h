// What happens when the run is interrupted: from the keyboard (Ctrl-C) or
// by a shutdown, a `timeout` or a service stop (SIGTERM, SIGHUP). The
// handler must end the process from where the signal lands, so it lives
// here, apart from the run's one road out.
#pragma once

// Makes SIGINT end the process at once with status 255, and SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF and SIGXCPU
// end it by that same signal (so that the parent sees which), each after
// removing the registered temporary file and lock file and restoring the
// terminal's colours when the console is live. No exit screen and no
// clean-up otherwise. A signal that the process inherited as ignored (a shell's
// background job) stays ignored. SIGXFSZ is ignored, so that a write past
// a file size limit fails and takes the I/O road.
// Requires: InitConsole has run.
void InstallInterruptionHandler();

// The exit statuses of an interruption on this platform, as the help's
// lines of them: "  255 interrupted by Ctrl-C; ...", each ending with LF.
const char* InterruptionStatusLines();

// The one temporary file to remove if the run is interrupted now; path
// must stay valid until ForgetTemporaryFile.
void RegisterTemporaryFile(const char* path);
// The same by its name in an open directory (POSIX builds).
void RegisterTemporaryFileAt(int directory, const char* name);
void ForgetTemporaryFile();

// The directory's lock file, in the current directory, removed likewise
// (POSIX builds); name must stay valid until ForgetLockFile.
void RegisterLockFile(const char* name);
void ForgetLockFile();
