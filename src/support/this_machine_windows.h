// Windows builds: what tells this boot and a live process apart, for the
// temporary files that a killed run leaves behind.
#pragma once

#include <string>

// This boot of this machine, short: eight hexadecimal digits made of the
// computer's name and the kernel's boot time; empty where the system gives
// neither.
const std::string& BootId();

// True only when no process of that id runs on this machine now; one that
// the run may not look at still counts as running.
bool ProcessHasEnded(unsigned long pid);
