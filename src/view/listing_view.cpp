/*
 * Splits listing lines at their inline codes into runs of text and attribute, and writes those
 * runs as terminal colours, plain UTF-8 or HTML. ViewListing opens the file; ShowListing then
 * loops over its lines, carries the attribute from one to the next and gathers output in a buffer
 * that it flushes in large pieces. The runs view the line's bytes instead of copying them, so a
 * line must be written out before the next is read. Write failures travel as errno values, read
 * failures as IoError exceptions that ViewListing catches.
 */
#include "view/listing_view.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "listing/board_codes.h"
#include "support/bounded_text.h"
#include "support/console.h"
#include "support/cp437.h"
#include "support/display_text.h"
#include "support/io_error.h"
#include "support/text_helpers.h"
#include "support/text_file.h"
#include "view/web_page.h"

namespace {

constexpr std::string_view kClearScreenCode = board_code::kClearScreen;
// The first sequence erases the screen but leaves the cursor where it was; the second moves it to
// the top left corner.
constexpr std::string_view kClearScreenEscape = "\x1b[2J\x1b[H";
constexpr std::string_view kResetEscape = "\x1b[0m";
// Equal to no attribute, so the next run drawn has to send its colours first.
constexpr int kNothingShown = -1;
constexpr std::size_t kFlushSize = 64 * 1024;

enum class Output { kColourTerminal, kPlainText, kHtml };

void WriteStderrLine(std::string_view what, std::string_view name, int error) {
  std::string line = "qxlst: ";
  line.append(what).append(" ").append(name).append(": ");
  line.append(std::strerror(error)).append("\n");
  WriteStandardError(line);
}

// Writes out to standard output and empties it. Returns 0, or the errno.
int FlushOut(std::string& out) {
  // On failure out keeps its text; the callers give up then and do not retry.
  if (int error = WriteStandardOutput(out)) return error;
  out.clear();
  return 0;
}

int ReportWriteFailure(int error) {
  // A reader that went away (`| head`) has seen all it wanted.
  if (error != EPIPE) WriteStderrLine("cannot write", "standard output", error);
  return 1;
}

// The low four bits pick the foreground and the next four the background: 0x1E gives foreground 14
// and background 1.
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

}  // namespace

int SplitListingLine(std::string_view line, int attribute,
                     std::vector<ListingRun>& runs) {
  runs.clear();
  std::size_t textStart = 0;
  auto endText = [&](std::size_t at) {
    // A code at the start of the line, or two codes in a row, leaves no text between them and so
    // adds no run.
    if (at > textStart) {
      runs.push_back({RunKind::kText, line.substr(textStart, at - textStart),
                      attribute});
    }
  };
  std::size_t i = 0;
  while (i < line.size()) {
    // Most lines have no code at all: the marks are sought, not stepped to.
    i = line.find(board_code::kMark, i);
    if (i == std::string_view::npos) break;
    std::string_view rest = line.substr(i);
    int code = board_code::ColourCodeAt(rest);
    if (code >= 0) {
      endText(i);
      attribute = code;
      i += board_code::kColourCodeSize;
    } else if (rest.starts_with(kClearScreenCode)) {
      endText(i);
      runs.push_back({RunKind::kClearScreen, {}, attribute});
      i += kClearScreenCode.size();
    } else {
      // A mark that begins no code is stepped over with textStart left alone, so it stays in the
      // text run around it.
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
  if (output == Output::kHtml) AppendHtmlHead(ViewerPageHead(path), out);
  std::vector<ListingRun> runs;
  int attribute = kStartAttribute;
  // attribute is what the listing has in effect, shown what the terminal was last told. They part
  // after a reset, or when a line ends in a colour code with no text after it.
  int shown = kNothingShown;
  Text line;
  while (!reader.AtEnd()) {
    // This overwrites the bytes that the last line's runs point into; SplitListingLine refills
    // runs before they are used again.
    reader.ReadLine(line);
    attribute = SplitListingLine(line, attribute, runs);
    switch (output) {
      case Output::kColourTerminal: DrawLineInColour(runs, shown, out); break;
      case Output::kPlainText: WriteLineAsText(runs, out); break;
      case Output::kHtml: AppendLineAsHtml(runs, out); break;
    }
    if (out.size() >= kFlushSize) {
      if (int error = FlushOut(out)) return ReportWriteFailure(error);
    }
  }
  reader.Close();
  // The last colours may still be on, so the terminal is reset before the shell's prompt follows.
  if (output == Output::kColourTerminal) out += kResetEscape;
  if (output == Output::kHtml) out += kHtmlTail;
  if (int error = FlushOut(out)) return ReportWriteFailure(error);
  return 0;
}

}  // namespace

std::string_view WithoutColourCodes(std::string_view text, std::string& scratch,
                                    std::vector<ListingRun>& runs) {
  text = TrimmedView(text);
  if (text.find(board_code::kMark) == std::string_view::npos) return text;
  // The runs point into text while scratch is rewritten from them, so text must not itself be a
  // view of scratch.
  SplitListingLine(text, kStartAttribute, runs);
  scratch.clear();
  for (const ListingRun& run : runs) scratch.append(run.text);
  // Taking out codes can bare blanks that the first trim could not reach, as when a colour code
  // stands before " NAME". The view returned lasts only until scratch is changed.
  return TrimmedView(scratch);
}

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
