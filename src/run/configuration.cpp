#include "run/configuration.h"

#include <string>

#include "run/exit_screen.h"

namespace {

// Keys count only at the very start of a line, in upper case, untrimmed;
// each value is the rest of the line, cut to its field's capacity.
struct HeaderKey {
  std::string_view key;
  void (*store)(Settings&, std::string_view value);
};

constexpr HeaderKey kHeaderKeys[] = {
    {"SYSOP=", [](Settings& s, std::string_view v) { s.sysopName = v; }},
    {"BBS=", [](Settings& s, std::string_view v) { s.boardName = v; }},
    {"INPUT=", [](Settings& s, std::string_view v) { s.inputPath = v; }},
};
constexpr std::size_t kKeyCount = std::size(kHeaderKeys);

[[noreturn]] void RejectConfiguration() {
  ShowExitScreen(kStatusBadConfiguration, kExitTitle,
                 "ERROR: Incorrect config file");
}

}  // namespace

void ReadConfiguration(Settings& settings, TextReader& configFile,
                       Text& configLine) {
  if (configFile.Open(settings.configPath) != 0) {
    std::string message = "ERROR: Cannot Open Configuration File: ";
    message.append(settings.configPath.View());
    ShowExitScreen(kStatusNoConfiguration, kExitTitle, message);
  }
  if (!ReadConfigurationHeader(settings, configFile, configLine)) {
    RejectConfiguration();
  }
}

bool ReadConfigurationHeader(Settings& settings, TextReader& configFile,
                             Text& configLine) {
  bool seen[kKeyCount] = {};
  configLine.Clear();
  while (!StartsWith(configLine, "FILE=")) {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
      if (StartsWith(configLine, kHeaderKeys[k].key)) {
        kHeaderKeys[k].store(settings,
                             configLine.View().substr(kHeaderKeys[k].key.size()));
        seen[k] = true;
      }
    }
    // Testing before each read accepts a file whose last line is its
    // first FILE= line.
    if (configFile.AtEnd()) return false;
    configFile.ReadLine(configLine);
  }
  for (bool keySeen : seen) {
    if (!keySeen) return false;
  }
  return true;
}
