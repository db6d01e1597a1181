// The head of a listing's HTML page, written from its rules, for the unit
// and end-to-end tests alike.
#pragma once

#include <string>
#include <vector>

// Viewport, the title, the links (whole <link> elements), then the DOS
// colours.
inline std::string ExpectedPageHead(const std::string& title,
                                    const std::vector<std::string>& links) {
  const char* vga[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa",
                         "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
                         "#555555", "#5555ff", "#55ff55", "#55ffff",
                         "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>" + title + "</title>\n";
  for (const std::string& link : links) head += link + "\n";
  head +=
      "<style>\nbody { margin: 0; background: #000000; }\n"
      "pre { margin: 0; padding: 1em; overflow-x: auto; background: #000000; "
      "color: #aaaaaa;\n      font: 16px/1.2 \"DejaVu Sans Mono\", Consolas, "
      "\"Courier New\", monospace; }\n";
  for (int i = 0; i < 16; ++i) {
    head += ".f" + std::to_string(i) + " { color: " + vga[i] + "; }\n";
  }
  for (int i = 0; i < 16; ++i) {
    head += ".b" + std::to_string(i) + " { background: " + vga[i] + "; }\n";
  }
  return head + "</style>\n</head>\n<body>\n<pre>\n";
}
