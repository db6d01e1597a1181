// The text screen on standard output: an 80x25 console with cursor
// addressing and the sixteen DOS colours on a terminal, a plain log when
// output goes to a file or pipe. Output is best effort: a closed or full
// standard output never stops the run.
#pragma once

#include <string_view>

// Writes bytes whole to standard output, a command's own output that no
// silence stops. Returns 0, or the errno (EIO for a write that wrote
// nothing).
int WriteStandardOutput(std::string_view bytes);
// Writes bytes whole to standard error, best effort.
void WriteStandardError(std::string_view bytes);

// Decides once how standard output is drawn: escapes only on a terminal
// whose TERM is not "dumb"; colours only when NO_COLOR is unset or empty.
// Also makes a broken pipe harmless.
void InitConsole();

// From now on nothing at all is drawn or logged: for a command whose own
// output is all that standard output may hold.
void SilenceConsole();

// True when the console is a terminal drawn with cursor addressing.
bool ConsoleIsLive();
// True when the console is live and colours are wanted (NO_COLOR unset or
// empty).
bool ConsoleHasColour();

void ClearScreen();
// Column 1..80, row 1..25.
void GotoXY(int column, int row);
// Foreground only; the background of start-up stays.
void SetTextColor(int dosColour);
void ClearToEndOfLine();
void RestoreNormalColor();
// Writes CP437 text (or text that is plainly UTF-8 already) at the cursor.
void ConsoleWrite(std::string_view text);
void ConsoleEndLine();
// Ends the current line unless the cursor already stands at its start.
void ConsoleFreshLine();
