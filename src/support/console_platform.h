// What the console needs from the platform (console_posix.cpp,
// console_windows.cpp): standard output made ready for the screen's bytes,
// and put back as it was found.
#pragma once

// Makes standard output take bytes unchanged and a broken pipe harmless.
// Returns true when it is a terminal that draws ANSI sequences and UTF-8;
// on Windows this switches a console to both for the run.
bool PrepareStandardOutput();

// Puts back what PrepareStandardOutput switched (a Windows console's code
// page and mode); nothing elsewhere. Safe to call more than once, from the
// interruption handler too.
void RestoreStandardOutput();
