#include "run/configuration.h"

#include <string>

#include "run/refusals.h"
#include "support/text_helpers.h"

namespace {

// Each HIDE= line adds a pattern, trimmed; one of blanks only adds none.
void AddHiddenArea(Settings& settings, std::string_view value, bool) {
  Text pattern = Trim(value);
  if (!pattern.Empty()) settings.hiddenAreas.push_back(pattern);
}

// In the order of HeaderKeyId. A cut name is harmless; a cut path would
// name another file, so the run refuses it.
constexpr HeaderKey kHeaderKeys[] = {
    {HeaderKeyId::kSysop, "SYSOP=", true, ValueKind::kName, "name",
     decltype(Settings::sysopName)::Capacity(), false,
     "the operator; his own uploads are not thanked",
     [](Settings& s, std::string_view v, bool) { s.sysopName = v; }},
    {HeaderKeyId::kBoard, "BBS=", true, ValueKind::kName, "name",
     decltype(Settings::boardName)::Capacity(), false,
     "the board's name (required)",
     [](Settings& s, std::string_view v, bool) { s.boardName = v; }},
    {HeaderKeyId::kInput, "INPUT=", true, ValueKind::kPath, "path", 0, false,
     "the upload list to read",
     [](Settings& s, std::string_view v, bool cut) {
       s.inputPath = v;
       s.inputPathCut = cut;
     }},
    {HeaderKeyId::kHide, "HIDE=", false, ValueKind::kPattern, "pattern", 0,
     true,
     "optional, any number: areas kept out of listings\n(\"*\" any run, "
     "\"?\" one character, letters in either\ncase)",
     AddHiddenArea},
    {HeaderKeyId::kUrl, "URL=", false, ValueKind::kUrl, "address", 0, false,
     "optional: the web address of the folder that\n/ATOM feeds are "
     "published in",
     [](Settings& s, std::string_view v, bool cut) {
       // A cut address would name another place.
       s.site = cut ? std::nullopt : ParseWebAddress(v);
     },
     [](const Settings& s) { return s.site.has_value(); }},
    {HeaderKeyId::kAddress, "ADDRESS=", false, ValueKind::kAddress, "address",
     0, false,
     "optional: the board's FidoNet address\n(zone:net/node or "
     "zone:net/node.point), for /PKT=",
     [](Settings& s, std::string_view v, bool cut) {
       s.address = cut ? std::nullopt : ParseFtnAddress(v);
     },
     [](const Settings& s) { return s.address.has_value(); }},
    {HeaderKeyId::kUplink, "UPLINK=", false, ValueKind::kAddress, "address", 0,
     false, "optional: where /PKT= packets are addressed\n(ADDRESS= when "
     "missing)",
     [](Settings& s, std::string_view v, bool cut) {
       s.uplink = cut ? std::nullopt : ParseFtnAddress(v);
     },
     [](const Settings& s) { return s.uplink.has_value(); }},
    {HeaderKeyId::kPassword, "PASSWORD=", false, ValueKind::kSecret,
     "password", 0, false,
     "optional: the packets' password (at most 8\ncharacters)",
     [](Settings& s, std::string_view v, bool cut) {
       s.password = v;
       s.passwordCut = cut;
     },
     [](const Settings& s) {
       return !s.passwordCut && s.password.View().size() <= kPacketPasswordSize;
     }},
};
constexpr std::size_t kKeyCount = std::size(kHeaderKeys);

// KeyOf, OptionOf and the keysGiven bits index the tables by their ids.
template <typename Row, std::size_t N>
constexpr bool InIdOrder(const Row (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].id) != i) return false;
  }
  return true;
}
static_assert(InIdOrder(kHeaderKeys));

// The formats that have no style, header, footer or thanks section.
constexpr unsigned kDataFormats = 1u << static_cast<int>(OptionId::kJson) |
                                  1u << static_cast<int>(OptionId::kAtom);
// An echomail packet carries the listing as plain text.
constexpr unsigned kPacketFormat = 1u << static_cast<int>(OptionId::kPacket);
constexpr unsigned kPacketKeys = 1u << static_cast<int>(HeaderKeyId::kUplink) |
                                 1u << static_cast<int>(HeaderKeyId::kPassword);
// A job writes one file, in one format.
constexpr std::string_view kFormatGroup = "format";

void SetFormat(ListingJob& job, ListingFormat format) {
  job.formats |= 1u << static_cast<int>(format);
}

// In the order of OptionId.
constexpr OptionWord kOptionWords[] = {
    {OptionId::kColour, "/COLOUR", OptionMatch::kAnywhere, ValueKind::kNone,
     "", "colour style", std::nullopt, "", kDataFormats, "colour codes",
     [](ListingJob& j, std::string_view) { j.colour = true; },
     [](const ListingJob& j) { return StyleOf(j) == ListingStyle::kColour; },
     nullptr, std::nullopt, kPacketFormat},
    {OptionId::kMessage, "/MESS", OptionMatch::kAnywhere, ValueKind::kNone, "",
     "message style", std::nullopt, "", kDataFormats, "short heading",
     [](ListingJob& j, std::string_view) { j.messageStyle = true; },
     [](const ListingJob& j) { return StyleOf(j) == ListingStyle::kMessage; },
     nullptr},
    {OptionId::kAcknowledge, "/ACK", OptionMatch::kAnywhere, ValueKind::kNone,
     "", "thanks section", std::nullopt, "", kDataFormats,
     "thanks section naming the uploaders",
     [](ListingJob& j, std::string_view) { j.acknowledge = true; },
     [](const ListingJob& j) { return j.acknowledge; }, nullptr},
    {OptionId::kTotals, "/TOTALS", OptionMatch::kWholeWord, ValueKind::kNone,
     "", "totals", std::nullopt, "", kDataFormats,
     "files and bytes per area and in all",
     [](ListingJob& j, std::string_view) { j.totals = true; },
     [](const ListingJob& j) { return j.totals; }, nullptr},
    {OptionId::kAll, "/ALL", OptionMatch::kWholeWord, ValueKind::kNone, "",
     "hidden areas too", std::nullopt, "", 0, "hidden areas too",
     [](ListingJob& j, std::string_view) { j.listHidden = true; },
     [](const ListingJob& j) { return j.listHidden; }, nullptr},
    {OptionId::kHead, "/HEAD=", OptionMatch::kWholeWord, ValueKind::kPath,
     "path", "header", std::nullopt, "", kDataFormats,
     "the board's own lines after the banner",
     [](ListingJob& j, std::string_view path) { j.headerPath = path; },
     [](const ListingJob& j) { return !j.headerPath.Empty(); },
     [](const ListingJob& j) { return &j.headerPath; }, Refusal::kNoHeaderFile},
    {OptionId::kFoot, "/FOOT=", OptionMatch::kWholeWord, ValueKind::kPath,
     "path", "footer", std::nullopt, "", kDataFormats,
     "the board's own lines before the credit line",
     [](ListingJob& j, std::string_view path) { j.footerPath = path; },
     [](const ListingJob& j) { return !j.footerPath.Empty(); },
     [](const ListingJob& j) { return &j.footerPath; }, Refusal::kNoFooterFile},
    {OptionId::kHtml, "/HTML", OptionMatch::kWholeWord, ValueKind::kNone, "",
     "web page", std::nullopt, kFormatGroup, 0,
     "the listing as a web page, as --html shows it",
     [](ListingJob& j, std::string_view) { SetFormat(j, ListingFormat::kHtml); },
     [](const ListingJob& j) { return AsksFor(j, ListingFormat::kHtml); },
     nullptr},
    {OptionId::kJson, "/JSON", OptionMatch::kWholeWord, ValueKind::kNone, "",
     "JSON document", std::nullopt, kFormatGroup, 0,
     "the night's files as JSON data, written every night",
     [](ListingJob& j, std::string_view) { SetFormat(j, ListingFormat::kJson); },
     [](const ListingJob& j) { return AsksFor(j, ListingFormat::kJson); },
     nullptr},
    {OptionId::kAtom, "/ATOM", OptionMatch::kWholeWord, ValueKind::kNone, "",
     "Atom feed", HeaderKeyId::kUrl, kFormatGroup, 0,
     "an Atom feed, written every night (needs URL=)",
     [](ListingJob& j, std::string_view) { SetFormat(j, ListingFormat::kAtom); },
     [](const ListingJob& j) { return AsksFor(j, ListingFormat::kAtom); },
     nullptr},
    {OptionId::kPacket, "/PKT=", OptionMatch::kWholeWord, ValueKind::kTag,
     "tag", "echomail packet for", HeaderKeyId::kAddress, kFormatGroup, 0,
     "a FidoNet packet announcing the files in the\necho tag, written into "
     "the folder that the path\nnames (needs ADDRESS=)",
     [](ListingJob& j, std::string_view tag) {
       j.echoTag = tag;
       SetFormat(j, ListingFormat::kPacket);
     },
     [](const ListingJob& j) { return AsksFor(j, ListingFormat::kPacket); },
     [](const ListingJob& j) { return &j.echoTag; }, std::nullopt, 0,
     kPacketKeys, IsEchoTag,
     "a tag of 1 to 35 letters, digits and ._-!"},
};
static_assert(std::size(kOptionWords) ==
              static_cast<int>(OptionId::kPacket) + 1);
static_assert(InIdOrder(kOptionWords));

// Why a line that would set key does not ("Sysop=Lars", " SYSOP=Lars"),
// for the cause of a missing key; empty for any other line.
std::string_view LookAlikeOf(std::string_view line, std::string_view key) {
  if (StartsWith(line, key)) return {};
  const std::size_t blanks = line.find_first_not_of(' ');
  if (blanks != 0 && blanks != std::string_view::npos &&
      StartsWith(line.substr(blanks), key)) {
    return "after a blank; keys count only at the start of a line";
  }
  if (line.size() >= key.size() &&
      UpperCase(line.substr(0, key.size())).View() == key) {
    return "in another case; keys count only in upper case";
  }
  return {};
}

struct LookAlike {
  std::size_t line = 0;
  std::string_view why;
};

void NoteLookAlike(LookAlike& seen, std::string_view line, std::string_view key,
                   std::size_t number) {
  if (seen.line != 0) return;
  seen.why = LookAlikeOf(line, key);
  if (!seen.why.empty()) seen.line = number;
}

std::string LookAlikeText(const LookAlike& seen) {
  if (seen.line == 0) return "";
  return " (line " + std::to_string(seen.line) + " has it " +
         std::string(seen.why) + ")";
}

// Why the keys of a file with LF line ends may be missing: one CR made it
// a file of CR line ends, whose LFs end no line. Empty when that is not so.
std::string CrModeText(const TextReader& reader, bool lfInLine) {
  if (reader.lineEnd() != LineEnd::kCarriageReturn || !lfInLine) return "";
  const std::size_t line = reader.FirstCrLine();
  return "; it is read with CR line ends because " +
         (line == 0 ? std::string("a line") : "line " + std::to_string(line)) +
         " ends in CR, so its lines that end in LF alone run together";
}

// False when the file ends before a "FILE=" line or a key is missing; then
// cause says which, for the sysop who reads the run's standard error.
bool ReadHeader(Settings& settings, ConfigFile& config, std::string& cause) {
  bool seen[kKeyCount] = {};
  bool present[kKeyCount] = {};
  LookAlike lookAlikes[kKeyCount] = {};
  LookAlike jobLookAlike;
  std::size_t number = 0;
  bool atJobs = true;
  bool lfInLine = false;
  config.line.Clear();
  while (!StartsWith(config.line, kJobKey)) {
    if (config.line.View().find('\n') != std::string_view::npos) {
      lfInLine = true;
    }
    for (std::size_t k = 0; k < kKeyCount; ++k) {
      const HeaderKey& key = kHeaderKeys[k];
      if (StartsWith(config.line, key.key)) {
        key.store(settings, config.line.View().substr(key.key.size()),
                  config.reader.LastLineCut());
        seen[k] = key.counts == nullptr || key.counts(settings);
        present[k] = true;
      } else {
        NoteLookAlike(lookAlikes[k], config.line, key.key, number);
      }
    }
    NoteLookAlike(jobLookAlike, config.line, kJobKey, number);
    // Testing before each read accepts a file whose last line is its
    // first FILE= line.
    if (!NextLine(config)) {
      atJobs = false;
      break;
    }
    ++number;
  }
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    if (seen[k]) settings.keysGiven |= 1u << k;
    if (present[k] && !seen[k]) settings.keysUnusable |= 1u << k;
    if (!kHeaderKeys[k].required || seen[k] || !cause.empty()) continue;
    const std::string key(kHeaderKeys[k].key);
    cause = settings.configPath + " has no " + key + " line";
    if (lookAlikes[k].line != 0) {
      cause += LookAlikeText(lookAlikes[k]);
    } else if (atJobs) {
      // One after it would not be read.
      cause += " before its first " + std::string(kJobKey) + " line";
    }
  }
  if (cause.empty() && !atJobs) {
    cause = settings.configPath + " has no " + std::string(kJobKey) +
            " line after its keys" + LookAlikeText(jobLookAlike);
  }
  if (!cause.empty()) cause += CrModeText(config.reader, lfInLine);
  return cause.empty();
}

bool TakesValue(const OptionWord& option) {
  return option.value != ValueKind::kNone;
}

}  // namespace

std::span<const HeaderKey> HeaderKeys() { return kHeaderKeys; }

const HeaderKey& KeyOf(HeaderKeyId id) {
  return kHeaderKeys[static_cast<int>(id)];
}

const HeaderKey* HeaderKeyOf(std::string_view line) {
  for (const HeaderKey& key : kHeaderKeys) {
    if (StartsWith(line, key.key)) return &key;
  }
  return nullptr;
}

std::span<const OptionWord> OptionWords() { return kOptionWords; }

const OptionWord& OptionOf(OptionId id) {
  return kOptionWords[static_cast<int>(id)];
}

const OptionWord* WholeWordOptionOf(std::string_view word) {
  for (const OptionWord& option : kOptionWords) {
    if (option.match != OptionMatch::kWholeWord) continue;
    if (TakesValue(option) ? word.size() > option.word.size() &&
                                 StartsWith(word, option.word)
                           : word == option.word) {
      return &option;
    }
  }
  return nullptr;
}

std::vector<const OptionWord*> AnywhereOptionsIn(std::string_view text) {
  std::vector<const OptionWord*> held;
  for (const OptionWord& option : kOptionWords) {
    if (option.match == OptionMatch::kAnywhere &&
        Position(option.word, text) != 0) {
      held.push_back(&option);
    }
  }
  return held;
}

std::vector<std::string_view> WordsAfterPath(std::string_view jobLine) {
  std::vector<std::string_view> words;
  std::size_t blank = jobLine.find(' ');
  if (blank == std::string_view::npos) return words;
  std::string_view rest = jobLine.substr(blank + 1);
  while (!rest.empty()) {
    std::size_t end = rest.find(' ');
    if (end != 0) words.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
  return words;
}

ListingJob DecodeJob(std::string_view jobLine) {
  ListingJob job;
  for (const OptionWord* option : AnywhereOptionsIn(jobLine)) {
    option->apply(job, {});
  }
  // The path runs from after the key to the first blank of the line.
  constexpr int first = static_cast<int>(kJobKey.size()) + 1;
  std::size_t blank = Position(" ", jobLine);
  int count = blank == 0 ? 255 : static_cast<int>(blank) - first;
  job.outputPath = Part(jobLine, first, count);
  for (std::string_view word : WordsAfterPath(jobLine)) {
    if (const OptionWord* option = WholeWordOptionOf(word)) {
      option->apply(job, word.substr(option->word.size()));
    }
  }
  return job;
}

std::optional<RunFailure> RefusalOfJob(const ListingJob& job,
                                       const Settings& settings,
                                       std::span<const OptionWord> options) {
  for (const OptionWord& option : options) {
    if (!option.needsKey || !option.isOn(job)) continue;
    const unsigned bit = 1u << static_cast<int>(*option.needsKey);
    if (settings.keysGiven & bit) continue;
    return Refuse(Refusal::kJobNotPossible,
                  std::string(option.word) + " needs " +
                      std::string(KeyOf(*option.needsKey).key) +
                      " in the configuration");
  }
  for (const OptionWord& option : options) {
    if (!option.isOn(job)) continue;
    const unsigned unusable = option.usesKeys & settings.keysUnusable;
    for (const HeaderKey& key : HeaderKeys()) {
      if (!(unusable & (1u << static_cast<int>(key.id)))) continue;
      return Refuse(Refusal::kJobNotPossible,
                    std::string(option.word) + " cannot use " +
                        std::string(key.key) + " as given");
    }
    if (option.valueIsUsable && !option.valueIsUsable(option.valueOf(job)->View())) {
      return Refuse(Refusal::kJobNotPossible,
                    std::string(option.word) + " needs " +
                        std::string(option.valueForm));
    }
  }
  for (const OptionWord& option : options) {
    if (option.refusedBy == 0 || !option.isOn(job)) continue;
    for (const OptionWord& format : options) {
      const unsigned bit = 1u << static_cast<int>(format.id);
      if ((option.refusedBy & bit) && format.isOn(job)) {
        return Refuse(Refusal::kJobNotPossible,
                      std::string(format.word) + " cannot carry " +
                          std::string(option.word));
      }
    }
  }
  for (const OptionWord& option : options) {
    if (option.group.empty() || !option.isOn(job)) continue;
    std::string words;
    int on = 0;
    for (const OptionWord& member : options) {
      if (member.group != option.group) continue;
      words += (words.empty() ? "" : ", ") + std::string(member.word);
      if (member.isOn(job)) ++on;
    }
    if (on > 1) {
      return Refuse(Refusal::kJobNotPossible,
                    "Only one of " + words + " in a " +
                        std::string(kJobKey) + " line");
    }
  }
  return std::nullopt;
}

std::vector<std::pair<const OptionWord*, const OptionWord*>> IgnoredOptionsOf(
    const ListingJob& job, std::span<const OptionWord> options) {
  std::vector<std::pair<const OptionWord*, const OptionWord*>> ignored;
  for (const OptionWord& option : options) {
    if (option.ignoredBy == 0 || !option.isOn(job)) continue;
    for (const OptionWord& format : options) {
      const unsigned bit = 1u << static_cast<int>(format.id);
      if ((option.ignoredBy & bit) && format.isOn(job)) {
        ignored.emplace_back(&option, &format);
        break;
      }
    }
  }
  return ignored;
}

std::optional<RunFailure> ReadConfiguration(Settings& settings,
                                            ConfigFile& config) {
  // A terminal or /dev/zero would be read for ever.
  if (OpenResult opened = config.reader.Open(settings.configPath,
                                             FileKinds::kNoCharacterDevice);
      !opened.opened()) {
    return Refuse(Refusal::kNoConfiguration, settings.configPath)
        .Because("cannot open the configuration file " + settings.configPath +
                 ": " + WhyNotOpened(opened));
  }
  std::string cause;
  if (!ReadHeader(settings, config, cause)) {
    return Refuse(Refusal::kBadConfiguration).Because(cause);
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
