#include "view/listing_view.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "support/bounded_text.h"
#include "support/console.h"
#include "support/cp437.h"
#include "support/display_text.h"
#include "support/io_error.h"
#include "support/text_file.h"

namespace {

constexpr std::string_view kClearScreenCode = "@CLS@";
constexpr std::string_view kClearScreenEscape = "\x1b[2J\x1b[H";
constexpr std::string_view kResetEscape = "\x1b[0m";
constexpr int kNothingShown = -1;
constexpr std::size_t kFlushSize = 64 * 1024;

// The sixteen DOS text colours as a VGA card draws them.
constexpr std::string_view kDosRgb[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
    "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
    "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

enum class Output { kColourTerminal, kPlainText, kHtml };

// Colour codes take upper-case digits only: "@0e@" is text.
int UpperHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The attribute of a colour code at the start of text, or -1.
int ColourCodeAt(std::string_view text) {
  if (text.size() < 4 || text[0] != '@' || text[3] != '@') return -1;
  int high = UpperHexDigit(text[1]);
  int low = UpperHexDigit(text[2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void WriteStderrLine(std::string_view what, std::string_view name, int error) {
  std::string line = "qxlst: ";
  line.append(what).append(" ").append(name).append(": ");
  line.append(std::strerror(error)).append("\n");
  WriteStandardError(line);
}

// Writes out to standard output and empties it. Returns 0, or the errno.
int FlushOut(std::string& out) {
  if (int error = WriteStandardOutput(out)) return error;
  out.clear();
  return 0;
}

int ReportWriteFailure(int error) {
  // A reader that went away (`| head`) has seen all it wanted.
  if (error != EPIPE) WriteStderrLine("cannot write", "standard output", error);
  return 1;
}

void AppendSgr(std::string& out, int attribute) {
  out += "\x1b[";
  out += std::to_string(SgrForeground(attribute & 15));
  out += ';';
  out += std::to_string(SgrBackground((attribute >> 4) & 15));
  out += 'm';
}

void DrawLineInColour(const std::vector<ListingRun>& runs, int& shown,
                      std::string& out) {
  for (const ListingRun& run : runs) {
    // A clear screen fills with the current colours, so it needs them too.
    if (run.attribute != shown) {
      AppendSgr(out, run.attribute);
      shown = run.attribute;
    }
    if (run.kind == RunKind::kClearScreen) {
      out += kClearScreenEscape;
    } else {
      AppendCp437AsUtf8(out, run.text);
    }
  }
  // A background left on would paint every row the terminal scrolls in.
  if (shown > 15) {
    out += kResetEscape;
    shown = kNothingShown;
  }
  out += '\n';
}

void WriteLineAsText(const std::vector<ListingRun>& runs, std::string& out) {
  for (const ListingRun& run : runs) AppendCp437AsUtf8(out, run.text);
  out += '\n';
}

// Appends c escaped for HTML text and attribute values; true when it was
// one of the characters that need it.
bool AppendHtmlEscape(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; return true;
    case '<': out += "&lt;"; return true;
    case '>': out += "&gt;"; return true;
    case '"': out += "&quot;"; return true;
    case '\'': out += "&#39;"; return true;
    default: return false;
  }
}

void AppendCp437AsHtml(std::string& out, std::string_view text) {
  for (char c : text) {
    if (!AppendHtmlEscape(out, c)) {
      AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
    }
  }
}

// File names are often UTF-8 already; the console's rule tells them apart.
// The characters that HTML escapes are ASCII, the same in CP437 and UTF-8,
// so escaping after the translation escapes the same characters.
void AppendNameAsHtml(std::string& out, std::string_view name) {
  std::string shown;
  AppendDisplayText(shown, name);
  for (char c : shown) {
    if (!AppendHtmlEscape(out, c)) out += c;
  }
}

void WriteLineAsHtml(const std::vector<ListingRun>& runs, std::string& out) {
  for (const ListingRun& run : runs) {
    if (run.kind == RunKind::kClearScreen) continue;
    // The page's own colours are the start attribute's.
    bool plain = run.attribute == kStartAttribute;
    if (!plain) {
      out += "<span class=\"f" + std::to_string(run.attribute & 15);
      int background = run.attribute >> 4;
      if (background != 0) out += " b" + std::to_string(background);
      out += "\">";
    }
    AppendCp437AsHtml(out, run.text);
    if (!plain) out += "</span>";
  }
  out += '\n';
}

void WriteHtmlHead(std::string_view path, std::string& out) {
  std::size_t slash = path.rfind('/');
  std::string_view name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n";
  out += "<meta charset=\"utf-8\">\n<title>";
  AppendNameAsHtml(out, name);
  out += "</title>\n<style>\n";
  out += "body { margin: 0; background: #000000; }\n";
  out += "pre { margin: 0; padding: 1em; background: #000000; color: ";
  out += kDosRgb[kStartAttribute];
  out += ";\n      font: 16px/1.2 \"DejaVu Sans Mono\", Consolas, ";
  out += "\"Courier New\", monospace; }\n";
  for (int colour = 0; colour < 16; ++colour) {
    out += ".f" + std::to_string(colour) + " { color: ";
    out.append(kDosRgb[colour]).append("; }\n");
  }
  for (int colour = 0; colour < 16; ++colour) {
    out += ".b" + std::to_string(colour) + " { background: ";
    out.append(kDosRgb[colour]).append("; }\n");
  }
  // A parser drops the newline straight after <pre>, so a listing's own
  // first line survives even when it is empty.
  out += "</style>\n</head>\n<body>\n<pre>\n";
}

}  // namespace

int SplitListingLine(std::string_view line, int attribute,
                     std::vector<ListingRun>& runs) {
  runs.clear();
  std::size_t textStart = 0;
  auto endText = [&](std::size_t at) {
    if (at > textStart) {
      runs.push_back({RunKind::kText, line.substr(textStart, at - textStart),
                      attribute});
    }
  };
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '@') {
      ++i;
      continue;
    }
    std::string_view rest = line.substr(i);
    int code = ColourCodeAt(rest);
    if (code >= 0) {
      endText(i);
      attribute = code;
      i += 4;
    } else if (rest.starts_with(kClearScreenCode)) {
      endText(i);
      runs.push_back({RunKind::kClearScreen, {}, attribute});
      i += kClearScreenCode.size();
    } else {
      ++i;
      continue;
    }
    textStart = i;
  }
  endText(line.size());
  return attribute;
}

namespace {

int ShowListing(TextReader& reader, std::string_view path, ViewStyle style) {
  Output output = Output::kPlainText;
  switch (style) {
    case ViewStyle::kScreen:
      if (ConsoleHasColour()) output = Output::kColourTerminal;
      break;
    case ViewStyle::kHtml: output = Output::kHtml; break;
    case ViewStyle::kColour: output = Output::kColourTerminal; break;
    case ViewStyle::kText: break;
  }
  std::string out;
  if (output == Output::kHtml) WriteHtmlHead(path, out);
  std::vector<ListingRun> runs;
  int attribute = kStartAttribute;
  int shown = kNothingShown;
  Text line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    attribute = SplitListingLine(line, attribute, runs);
    switch (output) {
      case Output::kColourTerminal: DrawLineInColour(runs, shown, out); break;
      case Output::kPlainText: WriteLineAsText(runs, out); break;
      case Output::kHtml: WriteLineAsHtml(runs, out); break;
    }
    if (out.size() >= kFlushSize) {
      if (int error = FlushOut(out)) return ReportWriteFailure(error);
    }
  }
  reader.Close();
  if (output == Output::kColourTerminal) out += kResetEscape;
  if (output == Output::kHtml) out += "</pre>\n</body>\n</html>\n";
  if (int error = FlushOut(out)) return ReportWriteFailure(error);
  return 0;
}

}  // namespace

int ViewListing(std::string_view path, ViewStyle style) {
  // A read that fails after the open (an I/O error, /proc/self/mem) ends
  // the viewer on the same road as an open that fails: what was not yet
  // written out stays unwritten.
  try {
    TextReader reader;
    if (OpenResult result = reader.Open(path); !result.opened()) {
      WriteStderrLine("cannot read", path, result.error);
      return 1;
    }
    return ShowListing(reader, path, style);
  } catch (const IoError& failure) {
    WriteStderrLine("cannot read", path, failure.error());
    return 1;
  }
}
