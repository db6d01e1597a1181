// The configuration header on arbitrary bytes, checked against the header
// rules applied to the lines as the text-file rules give them: accepted
// exactly when a FILE= line comes and SYSOP=, BBS= and INPUT= all came
// before it, the last of each winning, cut to its field.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "run/configuration.h"
#include "support/text_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct ExpectedHeader {
  bool accepted = false;
  std::size_t fileLine = 0;  // index of the first FILE= line
  std::string sysop, board, input;
};

ExpectedHeader HeaderByTheRules(const std::vector<std::string>& lines) {
  ExpectedHeader header;
  bool sysop = false, board = false, input = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.substr(0, 5) == "FILE=") {
      header.accepted = sysop && board && input;
      header.fileLine = i;
      return header;
    }
    if (line.substr(0, 6) == "SYSOP=") {
      header.sysop = line.substr(6, 23);
      sysop = true;
    }
    if (line.substr(0, 4) == "BBS=") {
      header.board = line.substr(4, 30);
      board = true;
    }
    if (line.substr(0, 6) == "INPUT=") {
      header.input = line.substr(6);
      input = true;
    }
  }
  return header;  // no FILE= line
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = fuzz::ReadByTheRules(bytes).lines;
  ExpectedHeader want = HeaderByTheRules(lines);

  static const std::string path = fuzz::ScratchPath("QXLST.CFG");
  fuzz::WriteBytes(path, bytes);
  static ConfigFile config;  // kept: only the first input pays its buffer
  Settings settings;
  settings.configPath = std::string_view(path);
  bool accepted = !ReadConfiguration(settings, config).has_value();
  TextReader& configFile = config.reader;

  Check(accepted == want.accepted);
  if (!accepted) return 0;
  Check(settings.sysopName.View() == want.sysop);
  Check(settings.boardName.View() == want.board);
  Check(settings.inputPath.View() == want.input);
  Check(config.line.View() == lines[want.fileLine]);
  // The file stands at the line after the first FILE= line.
  if (want.fileLine + 1 == lines.size()) {
    Check(configFile.AtEnd());
  } else {
    Text next;
    configFile.ReadLine(next);
    Check(next.View() == lines[want.fileLine + 1]);
  }
  return 0;
}
