// A listing's bytes through the viewer three ways: in the terminal's
// colours, as plain text and as an HTML page, from a real file. Each must
// succeed, and the three must say the same once the colour escapes, the
// page's frame and its tags are removed: one output line per line of the
// file (by the text-file rules), each holding one character per byte that
// is left when the line's colour codes are taken out.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "support/console.h"
#include "view/listing_view.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string View(const std::string& listing, ViewStyle style,
                 const std::string& outPath) {
  int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                0600);
  Check(fd >= 0 && dup2(fd, STDOUT_FILENO) >= 0);
  close(fd);
  Check(ViewListing(listing, style) == 0);
  fuzz::SilenceStandardOutput();
  return fuzz::ReadBytes(outPath);
}

// "@XY@" with two upper-case hexadecimal digits, and "@CLS@", taken out
// from left to right.
std::string WithoutCodes(std::string_view line) {
  auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  };
  std::string left;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '@' && i + 3 < line.size() && hex(line[i + 1]) &&
        hex(line[i + 2]) && line[i + 3] == '@') {
      i += 4;
    } else if (line.substr(i, 5) == "@CLS@") {
      i += 5;
    } else {
      left += line[i++];
    }
  }
  return left;
}

// ESC [ ... final byte, as the colour output writes its codes.
std::string WithoutEscapes(std::string_view text) {
  std::string left;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      ++i;
    } else {
      left += text[i++];
    }
  }
  return left;
}

// The page's text: tags out, the five escapes back. Every span closes on
// its line, and no bare markup character is left.
std::string PageText(std::string_view body) {
  std::string text;
  int open = 0;
  for (std::size_t i = 0; i < body.size();) {
    if (body[i] == '<') {
      std::size_t end = body.find('>', i);
      Check(end != std::string_view::npos);
      std::string_view tag = body.substr(i, end + 1 - i);
      if (tag == "</span>") {
        Check(--open >= 0);
      } else {
        Check(tag.starts_with("<span class=\"f"));
        ++open;
      }
      i = end + 1;
      continue;
    }
    if (body[i] == '&') {
      static const std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
          {"&quot;", '"'}, {"&#39;", '\''}};
      bool known = false;
      for (const auto& [entity, c] : kEntities) {
        if (body.substr(i, entity.size()) == entity) {
          text += c;
          i += entity.size();
          known = true;
          break;
        }
      }
      Check(known);
      continue;
    }
    Check(body[i] != '>' && body[i] != '"');
    if (body[i] == '\n') Check(open == 0);
    text += body[i++];
  }
  return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    Check(end != std::string_view::npos);  // every line ends
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::size_t CodePoints(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceStandardOutput();
  InitConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const std::string listing = fuzz::ScratchPath("LISTING.TXT");
  static const std::string out = fuzz::ScratchPath("out");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteBytes(listing, bytes);

  const std::string colour = View(listing, ViewStyle::kColour, out);
  const std::string text = View(listing, ViewStyle::kText, out);
  const std::string page = View(listing, ViewStyle::kHtml, out);

  // The colour output ends by resetting the terminal, after the last line.
  Check(WithoutEscapes(colour) == text);

  constexpr std::string_view kPageEnd = "</pre>\n</body>\n</html>\n";
  const std::size_t bodyStart = page.find("<pre>\n");
  Check(bodyStart != std::string::npos && page.ends_with(kPageEnd));
  const std::string_view body =
      std::string_view(page).substr(bodyStart + 6, page.size() - bodyStart -
                                                       6 - kPageEnd.size());
  Check(PageText(body) == text);

  const std::vector<std::string> lines = fuzz::ReadByTheRules(bytes).lines;
  const std::vector<std::string_view> shown = SplitLines(text);
  Check(shown.size() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Check(CodePoints(shown[i]) == WithoutCodes(lines[i]).size());
  }
  return 0;
}
