#include "view/web_page.h"

#include <array>

#include "support/bounded_text.h"
#include "support/cp437.h"
#include "support/display_text.h"
#include "support/path_facts.h"
#include "view/data_feeds.h"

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

void AppendLineAsHtml(const std::vector<ListingRun>& runs, std::string& out,
                      const LineLink& link) {
  std::size_t linkLeft = link.length;
  for (const ListingRun& run : runs) {
    if (run.kind == RunKind::kClearScreen) continue;
    // The page's own colours are the start attribute's.
    bool plain = run.attribute == kStartAttribute;
    if (!plain) out += SpanOpening(run.attribute);
    std::string_view text = run.text;
    // A colour code inside the name splits the link with its run.
    if (linkLeft > 0 && !text.empty()) {
      const std::size_t linked = std::min(linkLeft, text.size());
      out += "<a href=\"";
      AppendCp437AsHtml(out, link.href);
      out += "\">";
      AppendCp437AsHtml(out, text.substr(0, linked));
      out += "</a>";
      text.remove_prefix(linked);
      linkLeft -= linked;
    }
    AppendCp437AsHtml(out, text);
    if (!plain) out += "</span>";
  }
  out += '\n';
}

PageHead ViewerPageHead(std::string_view path) {
  return {.title = std::string(path.substr(FolderPrefixOf(path).size())),
          .alternates = {}};
}

std::string FileNameAsHref(std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string href;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
        c == '~') {
      href += c;
    } else {
      href += '%';
      href += kHex[byte >> 4];
      href += kHex[byte & 15];
    }
  }
  return href;
}

void AppendHtmlHead(const PageHead& head, std::string& out,
                    PageLinks links) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n";
  out += "<meta charset=\"utf-8\">\n";
  // Without it a phone lays the page out 980 pixels wide and shrinks the
  // text to a third; the listing's 80 columns scroll instead.
  out += "<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">\n<title>";
  AppendNameAsHtml(out, head.title);
  out += "</title>\n";
  for (const AlternateLink& link : head.alternates) {
    out.append("<link rel=\"alternate\" type=\"").append(link.type);
    out += "\" href=\"";
    AppendNameAsHtml(out, link.href);
    out += "\">\n";
  }
  out += "<style>\n";
  out += "body { margin: 0; background: #000000; }\n";
  out += "pre { margin: 0; padding: 1em; overflow-x: auto; "
         "background: #000000; color: ";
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
  // A file's name keeps the listing's colour, underlined as a link.
  if (links == PageLinks::kFileNames) out += "a { color: inherit; }\n";
  // A parser drops the newline straight after <pre>, so a listing's own
  // first line survives even when it is empty.
  out += "</style>\n</head>\n<body>\n<pre>\n";
}

void HtmlPageFilter::BannerEnds(std::uint64_t offset) { bannerEnd_ = offset; }

void HtmlPageFilter::AreaLine(std::uint64_t offset, std::string_view area) {
  places_.push_back({offset, anchors_.Area(area)});
  if (download_) area_ = area;
}

void HtmlPageFilter::FileLine(std::uint64_t offset,
                              std::string_view fileName) {
  places_.push_back({offset, anchors_.File(fileName)});
  fileListed_ = true;
  if (!download_) return;
  // The line begins with the name's columns, blanks after it.
  Place& place = places_.back();
  place.address = ListedFileAddress(*download_, area_, fileName);
  place.nameLength = fileName.find_last_not_of(' ') + 1;
}

void HtmlPageFilter::EndLine(std::string& out, std::uint64_t end) {
  WriteLine(line_, out, end);
  line_.clear();  // after the runs, which point into it
}

// end is the offset of the byte that ends the line (its CR), or the
// listing's size for a last line without one.
void HtmlPageFilter::WriteLine(std::string_view line, std::string& out,
                               std::uint64_t end) {
  attribute_ = SplitListingLine(line, attribute_, runs_);
  std::string* to = &out;
  if (lineStart_ >= bannerEnd_ && !fileListed_) to = &held_;
  if (!held_.empty() && fileListed_) {
    out += held_;
    held_.clear();
  }
  int anchored = 0;
  std::string address;
  LineLink link;
  while (!places_.empty() && places_.front().offset <= end) {
    Place& place = places_.front();
    to->append("<span id=\"").append(place.anchor).append("\">");
    if (place.nameLength > 0) {
      address = std::move(place.address);
      link = {place.nameLength, address};
    }
    places_.pop_front();
    ++anchored;
  }
  AppendLineAsHtml(runs_, *to, link);
  if (anchored == 0) return;
  to->pop_back();  // the line's newline goes after the anchors' ends
  for (int i = 0; i < anchored; ++i) *to += "</span>";
  *to += '\n';
}

void HtmlPageFilter::Convert(std::string_view bytes, std::string& out) {
  if (!headWritten_) {
    AppendHtmlHead(head_, out,
                   download_ ? PageLinks::kFileNames : PageLinks::kNone);
    headWritten_ = true;
  }
  if (ended_) return;
  // Nothing after a Ctrl-Z counts, so the bytes end there.
  const std::size_t stop = bytes.find('\x1A');
  if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  while (!bytes.empty()) {
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (bytes[0] == '\n') {
        bytes.remove_prefix(1);
        lineStart_ = ++offset_;
      }
      continue;
    }
    const std::size_t end = bytes.find('\r');
    const std::string_view piece = bytes.substr(0, end);
    if (end == std::string_view::npos) {
      line_.append(piece.substr(0, Text::Capacity() - line_.size()));
      offset_ += piece.size();
      break;
    }
    const std::uint64_t at = offset_ + end;  // the line's CR
    if (line_.empty()) {
      // A whole line in these bytes goes out from where it is.
      WriteLine(piece.substr(0, Text::Capacity()), out, at);
    } else {
      line_.append(piece.substr(0, Text::Capacity() - line_.size()));
      EndLine(out, at);
    }
    offset_ = at + 1;
    lineStart_ = offset_;
    skipLineFeed_ = true;
    bytes.remove_prefix(end + 1);
  }
  if (stop != std::string_view::npos) ended_ = true;
}

void HtmlPageFilter::Finish(std::string& out) {
  Convert({}, out);
  if (!line_.empty()) EndLine(out, offset_);
  if (bannerEnd_ != UINT64_MAX && !fileListed_) {
    // The board's header lines and the rest wait in held_: the night's
    // page is the banner and one line.
    held_.clear();
    AppendCp437AsHtml(out, kNoFilesLine);
    out += '\n';
  }
  out += held_;
  out += kHtmlTail;
}
