#include "support/console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "support/cp437.h"

namespace {

bool live = false;
bool colours = false;
bool atLineStart = true;

void Emit(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // best effort: the run goes on without a screen
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OnBreak(int) {
  // Only async-signal-safe calls here.
  if (live) {
    static const char kReset[] = "\x1b[0m\n";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  _exit(255);
}

}  // namespace

void InitConsole() {
  const char* term = std::getenv("TERM");
  live = isatty(STDOUT_FILENO) && !(term && std::string_view(term) == "dumb");
  const char* noColor = std::getenv("NO_COLOR");
  colours = live && !(noColor && *noColor);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, OnBreak);
}

bool ConsoleIsLive() { return live; }

bool ConsoleHasColour() { return colours; }

int DosToAnsiColour(int dosColour) {
  // DOS numbers blue, green, red as bits 0, 1, 2; ANSI numbers red first.
  int base = ((dosColour & 1) << 2) | (dosColour & 2) | ((dosColour & 4) >> 2);
  return base | (dosColour & 8);
}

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
  int ansi = DosToAnsiColour(dosColour & 15);
  int code = ansi < 8 ? 30 + ansi : 90 + ansi - 8;
  Emit("\x1b[" + std::to_string(code) + "m");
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
  if (LooksLikeUtf8(text)) {
    // Already UTF-8: keep it, but never let a control byte through.
    for (char c : text) {
      unsigned char b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) {
        AppendUtf8(out, Cp437ToUnicode(b));
      } else {
        out += c;
      }
    }
  } else {
    AppendCp437AsUtf8(out, text);
  }
  Emit(out);
  atLineStart = false;
}

void ConsoleEndLine() {
  Emit("\n");
  atLineStart = true;
}

void ConsoleFreshLine() {
  if (!atLineStart) ConsoleEndLine();
}
