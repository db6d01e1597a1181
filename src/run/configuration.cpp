#include "run/configuration.h"

#include <string>

#include "support/text_helpers.h"

namespace {

// Keys count only at the very start of a line, in upper case; each value
// is the rest of the line, untrimmed (but for HIDE=) and cut to its
// field's capacity. Only HIDE= may be missing.
struct HeaderKey {
  std::string_view key;
  bool required;
  void (*store)(Settings&, std::string_view value, bool lineCut);
};

// Each HIDE= line adds a pattern, trimmed; one of blanks only adds none.
void AddHiddenArea(Settings& settings, std::string_view value, bool) {
  Text pattern = Trim(value);
  if (!pattern.Empty()) settings.hiddenAreas.push_back(pattern);
}

// A cut name is harmless; a cut path would name another file.
constexpr HeaderKey kHeaderKeys[] = {
    {"SYSOP=", true,
     [](Settings& s, std::string_view v, bool) { s.sysopName = v; }},
    {"BBS=", true,
     [](Settings& s, std::string_view v, bool) { s.boardName = v; }},
    {"INPUT=", true,
     [](Settings& s, std::string_view v, bool cut) {
       s.inputPath = v;
       s.inputPathCut = cut;
     }},
    {"HIDE=", false, AddHiddenArea},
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
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    if (kHeaderKeys[k].required && !seen[k]) return false;
  }
  return true;
}

// The newer options count only as whole words after the path, so that a
// path or a longer word that merely holds one changes nothing. A word that
// takes a path needs at least one character after its "="; given twice,
// the last one counts.
struct OptionWord {
  std::string_view word;
  bool takesPath;
  void (*apply)(ListingJob&, std::string_view path);
};

constexpr OptionWord kOptionWords[] = {
    {"/TOTALS", false,
     [](ListingJob& j, std::string_view) { j.totals = true; }},
    {"/ALL", false,
     [](ListingJob& j, std::string_view) { j.listHidden = true; }},
    {"/HEAD=", true,
     [](ListingJob& j, std::string_view path) { j.headerPath = path; }},
    {"/FOOT=", true,
     [](ListingJob& j, std::string_view path) { j.footerPath = path; }},
};

void ApplyOptionWord(ListingJob& job, std::string_view word) {
  for (const OptionWord& option : kOptionWords) {
    if (option.takesPath ? word.size() > option.word.size() &&
                               StartsWith(word, option.word)
                         : word == option.word) {
      option.apply(job, word.substr(option.word.size()));
    }
  }
}

// Splits the line after its first blank into words at blanks; unknown
// words are ignored.
void DecodeOptionWords(ListingJob& job, std::string_view jobLine) {
  std::size_t blank = jobLine.find(' ');
  if (blank == std::string_view::npos) return;
  std::string_view rest = jobLine.substr(blank + 1);
  while (!rest.empty()) {
    std::size_t end = rest.find(' ');
    ApplyOptionWord(job, rest.substr(0, end));
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
}

}  // namespace

ListingJob DecodeJob(std::string_view jobLine) {
  ListingJob job;
  // The options count anywhere in the line, inside the path too.
  job.colour = Position("/COLOUR", jobLine) != 0;
  job.acknowledge = Position("/ACK", jobLine) != 0;
  job.messageStyle = Position("/MESS", jobLine) != 0;
  std::size_t blank = Position(" ", jobLine);
  int count = blank == 0 ? 255 : static_cast<int>(blank) - 6;
  job.outputPath = Part(jobLine, 6, count);
  DecodeOptionWords(job, jobLine);
  return job;
}

std::string_view HeaderKeyOf(std::string_view line) {
  for (const HeaderKey& key : kHeaderKeys) {
    if (StartsWith(line, key.key)) return key.key;
  }
  return {};
}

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
