#include "support/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "support/console_platform.h"
#include "support/display_text.h"

namespace {

bool live = false;
bool colours = false;
bool atLineStart = true;
bool silent = false;
// Off a terminal the log goes out a whole line at a time: three writes a
// line cost a large list's log thousands of system calls.
std::string pendingLine;

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Best effort: the run goes on without a screen.
void Emit(std::string_view bytes) {
  if (silent) return;
  if (live) {
    WriteAll(STDOUT_FILENO, bytes);
  } else {
    pendingLine.append(bytes);
  }
}

// What a log line holds so far, before anything else is written.
void WritePendingLine() {
  if (pendingLine.empty()) return;
  WriteAll(STDOUT_FILENO, pendingLine);
  pendingLine.clear();
}

}  // namespace

int WriteStandardOutput(std::string_view bytes) {
  WritePendingLine();
  return WriteAll(STDOUT_FILENO, bytes);
}

void WriteStandardError(std::string_view bytes) {
  WritePendingLine();
  WriteAll(STDERR_FILENO, bytes);
}

void InitConsole() {
  const char* term = std::getenv("TERM");
  const bool terminal = PrepareStandardOutput();
  live = terminal && !(term && std::string_view(term) == "dumb");
  const char* noColor = std::getenv("NO_COLOR");
  colours = live && !(noColor && *noColor);
  // A line left open when the program ends still reaches the log.
  static const bool once = std::atexit(WritePendingLine) == 0;
  (void)once;
}

void SilenceConsole() {
  silent = true;
  live = false;
  colours = false;
}

bool ConsoleIsLive() { return live; }

bool ConsoleHasColour() { return colours; }

void ClearScreen() {
  if (!live) return;
  Emit("\x1b[2J\x1b[H");
  atLineStart = true;
}

void GotoXY(int column, int row) {
  if (!live) return;
  Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  atLineStart = column == 1;
}

void SetTextColor(int dosColour) {
  if (!colours) return;
  Emit("\x1b[" + std::to_string(SgrForeground(dosColour)) + "m");
}

void ClearToEndOfLine() {
  if (live) Emit("\x1b[K");
}

void RestoreNormalColor() {
  if (colours) Emit("\x1b[0m");
}

void ConsoleWrite(std::string_view text) {
  if (text.empty()) return;
  std::string out;
  out.reserve(text.size() * 3);
  AppendDisplayText(out, text);
  Emit(out);
  atLineStart = false;
}

void ConsoleEndLine() {
  Emit("\n");
  WritePendingLine();
  atLineStart = true;
}

void ConsoleFreshLine() {
  if (!atLineStart) ConsoleEndLine();
}
