#include "view/web_page.h"

#include <array>

#include "support/bounded_text.h"
#include "support/cp437.h"
#include "support/display_text.h"

namespace {

// The sixteen DOS text colours as a VGA card draws them.
constexpr std::string_view kDosRgb[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
    "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
    "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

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

// The opening tag of a run in attribute, made once for each of the 256.
std::string_view SpanOpening(int attribute) {
  static const std::array<std::string, 256> kOpenings = [] {
    std::array<std::string, 256> openings;
    for (int a = 0; a < 256; ++a) {
      std::string& tag = openings[a];
      tag = "<span class=\"f" + std::to_string(a & 15);
      int background = a >> 4;
      if (background != 0) tag += " b" + std::to_string(background);
      tag += "\">";
    }
    return openings;
  }();
  return kOpenings[static_cast<unsigned char>(attribute)];
}

}  // namespace

void AppendCp437AsHtml(std::string& out, std::string_view text) {
  static const Cp437Table kHtml([](std::string& made, unsigned char b) {
    if (!AppendHtmlEscape(made, static_cast<char>(b))) {
      AppendUtf8(made, Cp437ToUnicode(b));
    }
  });
  kHtml.Append(out, text);
}

void AppendLineAsHtml(const std::vector<ListingRun>& runs, std::string& out) {
  for (const ListingRun& run : runs) {
    if (run.kind == RunKind::kClearScreen) continue;
    // The page's own colours are the start attribute's.
    bool plain = run.attribute == kStartAttribute;
    if (!plain) out += SpanOpening(run.attribute);
    AppendCp437AsHtml(out, run.text);
    if (!plain) out += "</span>";
  }
  out += '\n';
}

void AppendHtmlHead(std::string_view path, std::string& out) {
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

void HtmlPageFilter::EndLine(std::string& out) {
  WriteLine(line_, out);
  line_.clear();
}

void HtmlPageFilter::WriteLine(std::string_view line, std::string& out) {
  attribute_ = SplitListingLine(line, attribute_, runs_);
  AppendLineAsHtml(runs_, out);
}

void HtmlPageFilter::Convert(std::string_view bytes, std::string& out) {
  if (!headWritten_) {
    AppendHtmlHead(path_, out);
    headWritten_ = true;
  }
  if (ended_) return;
  // Nothing after a Ctrl-Z counts, so the bytes end there.
  const std::size_t stop = bytes.find('\x1A');
  if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  while (!bytes.empty()) {
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (bytes[0] == '\n') bytes.remove_prefix(1);
      continue;
    }
    const std::size_t end = bytes.find('\r');
    const std::string_view piece = bytes.substr(0, end);
    if (end != std::string_view::npos && line_.empty()) {
      // A whole line in these bytes goes out from where it is.
      WriteLine(piece.substr(0, Text::Capacity()), out);
    } else {
      line_.append(piece.substr(0, Text::Capacity() - line_.size()));
      if (end == std::string_view::npos) break;
      EndLine(out);
    }
    skipLineFeed_ = true;
    bytes.remove_prefix(end + 1);
  }
  if (stop != std::string_view::npos) ended_ = true;
}

void HtmlPageFilter::Finish(std::string& out) {
  Convert({}, out);
  if (!line_.empty()) EndLine(out);
  out += kHtmlTail;
}
