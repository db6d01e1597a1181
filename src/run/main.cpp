// qxlst: new-files listings for a bulletin board, from its upload list.
#include <cstdlib>
#include <string_view>

#include "run/driver.h"
#include "run/usage.h"
#include "support/console.h"

namespace {

[[noreturn]] void PrintAndExit(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    ConsoleWrite(text.substr(0, end));
    ConsoleEndLine();
    text = end == std::string_view::npos ? "" : text.substr(end + 1);
  }
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  InitConsole();
  std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") PrintAndExit(UsageText());
  if (first == "--version") PrintAndExit(kVersion);
  RunQxlst(argc, argv);
}
