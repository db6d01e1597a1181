// POSIX builds: what tells this machine, this boot and a live process
// apart, for the names and records that a killed run leaves behind.
#pragma once

#include <sys/types.h>

#include <string>

// This boot of this machine, short: the first eight characters of the
// kernel's boot id; empty where the system gives none.
const std::string& BootId();

// The machine's host name; empty where it cannot be had.
const std::string& HostName();

// True only when no process of that number runs on this machine now; a
// process of another user still counts as running.
bool ProcessHasEnded(long pid);
