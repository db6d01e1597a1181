// The run from start to exit screen: configuration, sources, one listing
// per FILE= line, clean-up. Owns every file the run touches.
#pragma once

// Runs the whole program on the given arguments and returns the exit
// status, after the exit screen or the one-line I/O failure report.
// Requires: InitConsole has run.
int RunQxlst(int argc, char** argv);
