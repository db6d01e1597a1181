#include "run/configuration.h"

#include <string>

namespace {

// Keys count only at the very start of a line, in upper case, untrimmed;
// each value is the rest of the line, cut to its field's capacity.
struct HeaderKey {
  std::string_view key;
  void (*store)(Settings&, std::string_view value, bool lineCut);
};

// A cut name is harmless; a cut path would name another file.
constexpr HeaderKey kHeaderKeys[] = {
    {"SYSOP=", [](Settings& s, std::string_view v, bool) { s.sysopName = v; }},
    {"BBS=", [](Settings& s, std::string_view v, bool) { s.boardName = v; }},
    {"INPUT=",
     [](Settings& s, std::string_view v, bool cut) {
       s.inputPath = v;
       s.inputPathCut = cut;
     }},
};
constexpr std::size_t kKeyCount = std::size(kHeaderKeys);

constexpr std::string_view kJobKey = "FILE=";

// False when the file ends before a "FILE=" line or a key is missing.
bool ReadHeader(Settings& settings, ConfigFile& config) {
  bool seen[kKeyCount] = {};
  config.line.Clear();
  while (!StartsWith(config.line, kJobKey)) {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
      if (StartsWith(config.line, kHeaderKeys[k].key)) {
        kHeaderKeys[k].store(
            settings, config.line.View().substr(kHeaderKeys[k].key.size()),
            config.reader.LastLineCut());
        seen[k] = true;
      }
    }
    // Testing before each read accepts a file whose last line is its
    // first FILE= line.
    if (!NextLine(config)) return false;
  }
  for (bool keySeen : seen) {
    if (!keySeen) return false;
  }
  return true;
}

ListingJob DecodeJob(std::string_view jobLine) {
  ListingJob job;
  // The options count anywhere in the line, inside the path too.
  job.colour = Position("/COLOUR", jobLine) != 0;
  job.acknowledge = Position("/ACK", jobLine) != 0;
  job.messageStyle = Position("/MESS", jobLine) != 0;
  std::size_t blank = Position(" ", jobLine);
  int count = blank == 0 ? 255 : static_cast<int>(blank) - 6;
  job.outputPath = Part(jobLine, 6, count);
  return job;
}

}  // namespace

std::optional<RunFailure> ReadConfiguration(Settings& settings,
                                            ConfigFile& config) {
  if (config.reader.Open(settings.configPath) != 0) {
    std::string message = "ERROR: Cannot Open Configuration File: ";
    message.append(settings.configPath);
    return RunFailure{kStatusNoConfiguration, message};
  }
  if (!ReadHeader(settings, config)) {
    return RunFailure{kStatusBadConfiguration, "ERROR: Incorrect config file"};
  }
  return std::nullopt;
}

std::optional<JobLine> CurrentJob(const ConfigFile& config) {
  if (!StartsWith(config.line, kJobKey)) return std::nullopt;
  return JobLine{DecodeJob(config.line), config.reader.LastLineCut()};
}

bool NextLine(ConfigFile& config) {
  if (config.reader.AtEnd()) return false;
  config.reader.ReadLine(config.line);
  return true;
}
