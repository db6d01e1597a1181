#include "run/check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "listing/area_pattern.h"
#include "listing/listing.h"
#include "listing/listing_body.h"
#include "listing/upload_list_lint.h"
#include "run/board_state.h"
#include "run/configuration.h"
#include "run/findings.h"
#include "run/formats.h"
#include "run/refusals.h"
#include "support/console.h"
#include "support/cp437.h"
#include "support/directory_lock.h"
#include "support/display_text.h"
#include "support/file_replacement.h"
#include "support/io_error.h"
#include "support/path_facts.h"
#include "support/text_file.h"
#include "support/text_helpers.h"
#include "support/utc_time.h"
#include "view/data_feeds.h"
#include "view/echomail_packet.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Shown(std::string_view text) {
  std::string out = "\"";
  AppendDisplayText(out, text);
  return out + "\"";
}

// The same without the quotes, for a path inside a quoted message.
std::string Plain(std::string_view text) {
  std::string out;
  AppendDisplayText(out, text);
  return out;
}

// What a run ends with on a refusal, as the run's own table gives it.
std::string RunEndsWith(const RunFailure& failure) {
  return "a run ends with status " + std::to_string(failure.status) + " (\"" +
         Plain(failure.message) + "\")";
}
std::string RunEnds(Refusal refusal, std::string_view path = {}) {
  return RunEndsWith(Refuse(refusal, path));
}

std::string Incorrect() { return RunEnds(Refusal::kBadConfiguration); }

// "more than 255 characters": what a line keeps.
std::string TooLong() {
  return "more than " + std::to_string(Text::Capacity()) + " characters";
}

// The words a mistyped key or option word is compared with.
std::vector<std::string_view> KnownKeys() {
  std::vector<std::string_view> keys;
  for (const HeaderKey& key : HeaderKeys()) keys.push_back(key.key);
  keys.push_back(kJobKey);
  return keys;
}

std::vector<std::string_view> KnownOptions() {
  std::vector<std::string_view> words;
  for (const OptionWord& option : OptionWords()) words.push_back(option.word);
  return words;
}

struct ConfigLine {
  std::size_t number = 0;
  std::string text;
  bool cut = false;
  bool lfInside = false;  // an LF inside a line of a CR-mode file
};

struct Checker {
  std::string configPath;
  Findings findings;
  std::vector<ConfigLine> lines;
  std::size_t firstJob = 0;  // index of the first FILE= line, or lines.size()
  Settings settings;         // as a run reads them
  bool headerAccepted = false;
  std::size_t inputLine = 0;  // the INPUT= line that counts (the last)
  std::vector<std::string> areaNames;  // every area of the upload list
  bool listWalked = false;
  bool notes = false;  // a note for each job (`--check -v`)
  UtcSeconds now = 0;  // tonight, for what packets would announce
  std::optional<LoadedState> board;  // read at the first packet job's note
  // Each feed's address, its id, and the line of its first feed.
  std::unordered_map<std::string, std::size_t> feedAddresses;
  bool packetJobs = false;  // a FILE= line asks for a packet
  DatesRead datesRead = DatesRead::kByNoJob;  // by a /JSON or /ATOM job
  SourceDate sourceDate;             // as the run reads it
};

void Add(Checker& c, std::string_view kind, const std::string& path,
         std::size_t line, Severity severity, std::string text) {
  c.findings.Add(kind, {path, line, severity, std::move(text)});
}
void Warn(Checker& c, std::string_view kind, std::size_t line,
          std::string text) {
  Add(c, kind, c.configPath, line, Severity::kWarning, std::move(text));
}
void Fail(Checker& c, std::string_view kind, std::size_t line,
          std::string text) {
  Add(c, kind, c.configPath, line, Severity::kError, std::move(text));
}

// Edits (insert, delete, change) between two short words.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known word that a mistyped one most probably meant, if any.
std::string_view Suggest(std::string_view word,
                         const std::vector<std::string_view>& known) {
  Text upper = UpperCase(word);
  for (std::string_view k : known) {
    if (upper.View() == k) return k;
  }
  for (std::string_view k : known) {
    if (Distance(upper, k) <= (k.size() > 5 ? 2u : 1u)) return k;
  }
  return {};
}

bool EndsWithBlankOrTab(std::string_view value) {
  return !value.empty() && (value.back() == ' ' || value.back() == '\t');
}

// ---------------------------------------------------------------------------
// The configuration's lines and header.

bool ReadLines(Checker& c) {
  TextReader reader;
  if (OpenResult result =
          reader.Open(c.configPath, FileKinds::kNoCharacterDevice);
      !result.opened()) {
    Fail(c, "open", 0,
         "cannot be opened: " + WhyNotOpened(result) + "; " +
             RunEnds(Refusal::kNoConfiguration, c.configPath));
    return false;
  }
  Text line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    ConfigLine entry;
    entry.number = c.lines.size() + 1;
    entry.text = std::string(line.View());
    entry.cut = reader.LastLineCut();
    entry.lfInside = reader.lineEnd() == LineEnd::kCarriageReturn &&
                     line.View().find('\n') != std::string_view::npos;
    c.lines.push_back(std::move(entry));
  }
  c.firstJob = c.lines.size();
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    if (StartsWith(c.lines[i].text, kJobKey)) {
      c.firstJob = i;
      break;
    }
  }
  return true;
}

// A line that is no key but was probably meant as one: the right word in
// another case, a blank before it or before "=", or a misspelling.
void CheckAlmostKey(Checker& c, const ConfigLine& line) {
  std::string_view text = line.text;
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return;
  std::size_t wordEnd = start;
  while (wordEnd < text.size() &&
         std::isalpha(static_cast<unsigned char>(text[wordEnd]))) {
    ++wordEnd;
  }
  std::size_t equals = text.find_first_not_of(' ', wordEnd);
  if (wordEnd == start || equals == std::string_view::npos ||
      text[equals] != '=') {
    return;
  }
  std::string word(text.substr(start, wordEnd - start));
  std::string_view key = Suggest(word + "=", KnownKeys());
  if (key.empty()) return;
  const std::string written = Shown(text.substr(0, equals + 1));
  std::string what;
  if (start > 0) {
    what = "key " + written + " has a blank before it";
  } else if (equals > wordEnd) {
    what = "key " + written + " has a blank before \"=\"";
  } else if (UpperCase(word + "=").View() == key) {
    what = "key " + written + " is not upper case";
  } else {
    what = written + " is not a key";
  }
  Warn(c, "almost-key", line.number,
       what + "; the line is ignored (did you mean \"" + std::string(key) +
           "\"?)");
}

// path as the system takes it when its last name loses trailing blanks
// and dots there; empty where none are dropped.
std::string DroppedEndOf(std::string_view path) {
  for (const PathFact& fact : PathFactsOf(path)) {
    if (fact.quirk == PathQuirk::kDroppedEnd && path.ends_with(fact.part)) {
      return std::string(path.substr(0, path.size() - fact.part.size())) +
             fact.becomes;
    }
  }
  return "";
}

// Bytes above 0x7F: the name the system is given for them.
void CheckPathBytes(Checker& c, std::size_t line, const PathFact& fact) {
  if (fact.quirk == PathQuirk::kAnsiName) {
    Warn(c, "ansi-path", line,
         "path " + Shown(fact.part) +
             " holds bytes above 0x7F that are not UTF-8: taken in the ANSI "
             "code page as " + Shown(fact.becomes));
  } else if (fact.quirk == PathQuirk::kUtf8Name && c.notes) {
    Add(c, "note", c.configPath, line, Severity::kNote,
        "path " + Shown(fact.part) + " is taken as UTF-8: the file's name is " +
            Shown(fact.becomes));
  }
}

void CheckBytesOf(Checker& c, std::size_t line, std::string_view path) {
  for (const PathFact& fact : PathFactsOf(path)) CheckPathBytes(c, line, fact);
}

// A NUL ends the password for a tosser, which compares what stands
// before it; and tossers differ in whether they compare case and
// characters beyond letters and digits.
void CheckPassword(Checker& c, const ConfigLine& line,
                   std::string_view value) {
  const std::string name(KeyOf(HeaderKeyId::kPassword).key);
  if (value.find('\0') != std::string_view::npos) {
    Warn(c, "password", line.number,
         name + " value holds a NUL byte, where a tosser would take the "
                "password to end; it does not count, so a /PKT= job is "
                "refused");
    return;
  }
  const bool plain = std::all_of(value.begin(), value.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
  });
  if (!plain) {
    Warn(c, "password", line.number,
         name + " value holds characters other than A-Z and 0-9; a tosser "
                "may compare it otherwise (in another case, or another "
                "character set) and refuse the packets");
  }
}

// The texts a packet carries from the header: what CP437 cannot show, and
// what its field cannot hold.
void CheckPacketText(Checker& c, const ConfigLine& line, const HeaderKey& key,
                     std::string_view value) {
  if (key.id != HeaderKeyId::kBoard && key.id != HeaderKeyId::kSysop &&
      key.id != HeaderKeyId::kSubject && key.id != HeaderKeyId::kOrigin) {
    return;
  }
  const std::string name(key.key);
  // The run keeps a name's first characters only.
  if (key.capacity > 0) value = value.substr(0, key.capacity);
  std::size_t unshown = 0;
  const std::string text = FieldText(value, &unshown);
  if (unshown > 0) {
    Warn(c, "packet-text", line.number,
         name + " value holds " + std::to_string(unshown) +
             (unshown == 1 ? " character" : " characters") +
             " that CP437 has not; a /PKT= packet carries each as \"?\"");
  }
  if (key.id == HeaderKeyId::kSubject && text.size() > kSubjectValueRoom) {
    Warn(c, "packet-text", line.number,
         name + " value has " + std::to_string(text.size()) +
             " characters; a message's subject holds 71, and only the first " +
             std::to_string(kSubjectValueRoom) +
             " with the part count of a split announcement (\" (1/2)\")");
  }
  if (key.id == HeaderKeyId::kOrigin && c.settings.address &&
      text.size() > OriginTextRoom(*c.settings.address)) {
    Warn(c, "packet-text", line.number,
         name + " value has " + std::to_string(text.size()) +
             " characters; the origin line keeps only the first " +
             std::to_string(OriginTextRoom(*c.settings.address)) +
             ", to fit 79 columns with the address");
  }
}

// The web files write a UTF-8 name as UTF-8, which is what its sysop
// meant; only the listings keep its bytes as CP437.
void CheckUtf8InWebFiles(Checker& c, const ConfigLine& line,
                         const HeaderKey& key, std::string_view value) {
  if (!c.notes ||
      (key.id != HeaderKeyId::kBoard && key.id != HeaderKeyId::kSysop) ||
      !LooksLikeUtf8(value)) {
    return;
  }
  std::string seen;
  AppendCp437AsUtf8(seen, value);
  Add(c, "note", c.configPath, line.number, Severity::kNote,
      std::string(key.key) + " value " + Shown(value) +
          " is UTF-8, which /JSON and /ATOM write as that UTF-8 (not as "
          "CP437's \"" + seen + "\")");
}

void CheckValue(Checker& c, const ConfigLine& line, const HeaderKey& key,
                std::string_view value) {
  const std::string name(key.key);
  if (key.capacity > 0 && value.size() > key.capacity) {
    Warn(c, "long-value", line.number,
         name + " value has " + std::to_string(value.size()) +
             " characters; only the first " + std::to_string(key.capacity) +
             " are kept (" + Shown(value.substr(0, key.capacity)) + ")");
  }
  // A pattern is trimmed; any other value keeps its blanks. A secret is
  // never shown.
  const bool kept = key.value != ValueKind::kPattern;
  const std::string shown =
      key.value == ValueKind::kSecret ? "" : ": " + Shown(value);
  if (kept && !value.empty() && value.front() == ' ') {
    Warn(c, "leading-blank", line.number,
         name + " value begins with a blank, which is part of it" + shown);
  }
  if (kept && EndsWithBlankOrTab(value)) {
    const std::string dropped =
        key.value == ValueKind::kPath ? DroppedEndOf(value) : "";
    Warn(c, "trailing-blank", line.number,
         name + " value ends with " +
             (value.back() == '\t' ? "a tab" : "a blank") +
             (dropped.empty()
                  ? ", which is part of it" + shown
                  : ", which Windows drops: the run reads " + Shown(dropped)));
  }
  if (key.id == HeaderKeyId::kSysop && LooksLikeUtf8(value)) {
    Warn(c, "utf8-sysop", line.number,
         name + " value is UTF-8, not CP437: the upload list writes names in "
                "CP437, so the operator's own uploads would be thanked");
  }
  CheckUtf8InWebFiles(c, line, key, value);
  if (key.value == ValueKind::kUrl) {
    const AddressFault fault = CheckWebAddress(value, IpHost::kRefused).fault;
    if (line.cut || fault != AddressFault::kNone) {
      Warn(c, "url", line.number,
           name + " value " + Shown(value) + " is refused: " +
               (line.cut ? "its line is longer than 255 characters and was cut"
                         : std::string(WhyRefused(fault))) +
               "; it does not count, so an /ATOM job is refused");
    }
  }
  if (key.id == HeaderKeyId::kDates && !DateOrderOf(value)) {
    Warn(c, "dates", line.number,
         name + " value " + Shown(value) +
             " is neither MDY nor DMY; it does not count, so /JSON and /ATOM "
             "jobs are refused");
  }
  if (key.value == ValueKind::kUrlPattern &&
      (line.cut || !ParseDownloadAddress(value).has_value())) {
    Warn(c, "url", line.number,
         name + " value " + Shown(value) +
             " is not an http or https address with {file} in its path "
             "(and {area} or {file} nowhere else; no blank, quote, query or "
             "fragment); it does not count, so a web file's job is refused");
  }
  if (key.value == ValueKind::kAddress &&
      (line.cut || !ParseFtnAddress(value).has_value())) {
    Warn(c, "address", line.number,
         name + " value " + Shown(value) +
             " is not a FidoNet address (zone:net/node or "
             "zone:net/node.point); it does not count, so a /PKT= job is "
             "refused");
  }
  if (key.value == ValueKind::kSecret &&
      (line.cut || value.size() > kPacketPasswordSize)) {
    Warn(c, "password", line.number,
         name + " value has " + std::to_string(value.size()) +
             " characters; a packet's password has at most " +
             std::to_string(kPacketPasswordSize) +
             ", so a /PKT= job is refused");
  }
  if (key.value == ValueKind::kSecret) CheckPassword(c, line, value);
  if (c.packetJobs) CheckPacketText(c, line, key, value);
  if (key.id == HeaderKeyId::kInput && line.cut &&
      line.number == c.inputLine) {
    Fail(c, "cut-input", line.number,
         name + " line has " + TooLong() + " and was cut; " +
             RunEnds(Refusal::kNoInput, c.settings.inputPath));
  }
}

std::size_t IndexOf(const HeaderKey& key) {
  return static_cast<std::size_t>(&key - HeaderKeys().data());
}

void CheckHeader(Checker& c) {
  for (std::size_t i = c.firstJob; i < c.lines.size(); ++i) {
    if (!StartsWith(c.lines[i].text, kJobKey)) continue;
    const ListingJob job = DecodeJob(c.lines[i].text);
    if (KindOf(job) == JobKind::kPacket) c.packetJobs = true;
    if (AsksFor(job, ListingFormat::kJson) ||
        AsksFor(job, ListingFormat::kAtom)) {
      c.datesRead = DatesRead::kByDataJobs;
    }
  }
  const HeaderKey& input = KeyOf(HeaderKeyId::kInput);
  for (std::size_t i = 0; i < c.firstJob; ++i) {
    if (StartsWith(c.lines[i].text, input.key)) {
      c.inputLine = c.lines[i].number;
    }
  }
  std::vector<std::size_t> firstSeen(HeaderKeys().size());
  for (std::size_t i = 0; i < c.firstJob; ++i) {
    const ConfigLine& line = c.lines[i];
    if (i == 0 && StartsWith(line.text, kByteOrderMark)) {
      Warn(c, "bom", line.number,
           "line 1 begins with a UTF-8 byte-order mark; a key on it is not "
           "seen");
    }
    const HeaderKey* key = HeaderKeyOf(line.text);
    if (!key) {
      CheckAlmostKey(c, line);
      continue;
    }
    std::size_t& first = firstSeen[IndexOf(*key)];
    if (!key->repeats && first != 0) {
      Warn(c, "repeated-key", line.number,
           std::string(key->key) + " is given again (also on line " +
               std::to_string(first) + "); the last one wins");
    }
    if (first == 0) first = line.number;
    CheckValue(c, line, *key, std::string_view(line.text).substr(key->key.size()));
  }
  if (c.headerAccepted) return;
  if (c.firstJob == c.lines.size()) {
    Fail(c, "no-job", 0, "no " + std::string(kJobKey) + " line; " + Incorrect());
  }
  for (const HeaderKey& key : HeaderKeys()) {
    if (!key.required || firstSeen[IndexOf(key)] != 0) continue;
    std::size_t later = 0;
    for (std::size_t i = c.firstJob; i < c.lines.size() && later == 0; ++i) {
      if (StartsWith(c.lines[i].text, key.key)) later = c.lines[i].number;
    }
    if (later != 0) {
      Fail(c, "missing-key", later,
           std::string(key.key) + " comes after the first " +
               std::string(kJobKey) + " line, where it is not read; " +
               Incorrect());
    } else {
      Fail(c, "missing-key", 0,
           "no " + std::string(key.key) + " line; " + Incorrect());
    }
  }
}

// Lines anywhere: cut at 255, or holding an LF of mixed line ends.
void CheckLineForms(Checker& c) {
  for (const ConfigLine& line : c.lines) {
    bool counting = line.number == c.inputLine;
    if (line.cut && !StartsWith(line.text, kJobKey) && !counting) {
      Warn(c, "cut-line", line.number,
           "line has " + TooLong() + "; the rest is cut off");
    }
    if (line.lfInside) {
      Warn(c, "mixed-line-ends", line.number,
           "line holds an LF inside it (mixed line ends); the LF becomes part "
           "of the line's value");
    }
  }
}

// ---------------------------------------------------------------------------
// The job lines.

// A word made only of the anywhere options, such as "/ACK/MESS".
bool OnlyAnywhereOptions(std::string_view word) {
  while (!word.empty()) {
    bool matched = false;
    for (const OptionWord& option : OptionWords()) {
      if (option.match == OptionMatch::kAnywhere &&
          StartsWith(word, option.word)) {
        word.remove_prefix(option.word.size());
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

// "/ACK", "/ACK and /MESS"; and what they switch on: "the thanks section is
// on", "the thanks section and the message style are on".
std::string HeldWords(const std::vector<const OptionWord*>& held) {
  std::string words;
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (i > 0) words += i + 1 == held.size() ? " and " : ", ";
    words += std::string(held[i]->word);
  }
  return words;
}
std::string HeldEffects(const std::vector<const OptionWord*>& held) {
  std::string effects;
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (i > 0) effects += i + 1 == held.size() ? " and " : ", ";
    effects += "the " + std::string(held[i]->switchesOn);
  }
  return effects + (held.size() == 1 ? " is on" : " are on");
}

void CheckWord(Checker& c, const ConfigLine& line, std::string_view word) {
  if (WholeWordOptionOf(word) || OnlyAnywhereOptions(word)) return;
  for (const OptionWord& option : OptionWords()) {
    if (option.value != ValueKind::kNone && word == option.word) {
      Warn(c, "option", line.number,
           Shown(word) + " has no " + std::string(option.valueName) +
               " after \"=\"; it is ignored");
      return;
    }
  }
  // The run finds these anywhere in the line, so a longer word switches
  // them on all the same.
  std::vector<const OptionWord*> held = AnywhereOptionsIn(word);
  if (!held.empty()) {
    Warn(c, "option-held", line.number,
         "word " + Shown(word) + " is no option word, but it holds " +
             HeldWords(held) + ": " + HeldEffects(held));
    return;
  }
  if (word.front() != '/') {
    Warn(c, "option", line.number,
         "word " + Shown(word) +
             " after the path is ignored (a path cannot hold a blank)");
    return;
  }
  // "/head=X" is compared as "/head=", without its path.
  std::size_t equals = word.find('=');
  std::string_view stem =
      equals == std::string_view::npos ? word : word.substr(0, equals + 1);
  std::string_view meant = Suggest(stem, KnownOptions());
  Warn(c, "option", line.number,
       "word " + Shown(word) + " is not an option; it is ignored" +
           (meant.empty() ? "" : " (did you mean \"" + std::string(meant) +
                                     "\"?)"));
}

// An anywhere option inside a path switches on what it names, unless a
// word after the path gives it (or holds it, and says so already).
void CheckOptionsInPath(Checker& c, const ConfigLine& line,
                        std::string_view path, std::string_view what,
                        const std::vector<std::string_view>& words) {
  for (const OptionWord* option : AnywhereOptionsIn(path)) {
    bool given = false;
    for (std::string_view word : words) {
      if (!WholeWordOptionOf(word) && Position(option->word, word) != 0) {
        given = true;
      }
    }
    if (given) continue;
    Warn(c, "option-in-path", line.number,
         std::string(what) + " " + Shown(path) + " holds \"" +
             std::string(option->word) + "\", which switches on the " +
             std::string(option->switchesOn));
  }
}

// What a FILE= path names: a listing, or the folder of a packet.
enum class PathRole { kListing, kPacketFolder };

// What --check looks at for each kind of job: whether it has a style and
// reads header and footer files, and what its path names.
struct KindChecks {
  bool styled;
  PathRole path;
};

constexpr KindChecks ChecksOf(JobKind kind) {
  switch (kind) {
    case JobKind::kListing:
      return {true, PathRole::kListing};
    case JobKind::kDataFile:
      return {false, PathRole::kListing};
    case JobKind::kPacket:
      return {true, PathRole::kPacketFolder};
  }
  return {true, PathRole::kListing};
}

// NUL takes a listing and keeps nothing; any other device, or one as a
// packet's folder, which holds no names, is refused. Returns false then.
bool CheckDevice(Checker& c, const ConfigLine& line, std::string_view path,
                 const PathFact& fact, PathRole role) {
  const bool listing = role == PathRole::kListing;
  const std::string shown = Shown(path);
  if (!fact.refused && listing) {
    Warn(c, "device-name", line.number,
         "path " + shown + " names the device " + fact.becomes +
             ", which the run writes to instead of a file");
    return true;
  }
  const std::string which =
      fact.becomes == fact.part ? "" : " (" + fact.becomes + ")";
  Fail(c, "device-name", line.number,
       (listing ? "path " + shown : "folder " + shown + " for the packet") +
           " names a device" + which +
           (listing ? ", not a file; " : ", not a folder; ") +
           RunEnds(Refusal::kNoOutput, path));
  return false;
}

// What this platform makes of the path's spelling. Returns false when it
// refuses the path, so that nothing more is said of a file never made.
bool CheckPathForm(Checker& c, const ConfigLine& line, std::string_view path,
                   PathRole role) {
  bool usable = true;
  const std::string shown = Shown(path);
  for (const PathFact& fact : PathFactsOf(path)) {
    const std::string part = Shown(fact.part);
    switch (fact.quirk) {
      case PathQuirk::kBackslash:
        Warn(c, "dos-path", line.number,
             "path " + shown +
                 " holds a backslash, which is part of a file name here, not "
                 "a directory separator");
        break;
      case PathQuirk::kDriveLetter:
        Warn(c, "dos-path", line.number,
             "path " + shown +
                 " begins with a drive letter, which is part of a file name "
                 "here");
        break;
      case PathQuirk::kQuote:
        Warn(c, "quoted-path", line.number,
             "path " + shown +
                 " begins with a quote, which is part of the file name; a "
                 "path needs no quotes");
        break;
      case PathQuirk::kRefusedCharacter:
      case PathQuirk::kColon:
        Fail(c, "listing", line.number,
             "path " + shown + " holds " + part +
                 (fact.quirk == PathQuirk::kColon
                      ? " other than after a drive letter"
                      : "") +
                 ", which Windows refuses in a file name; " +
                 RunEnds(Refusal::kNoOutput, path));
        usable = false;
        break;
      case PathQuirk::kDroppedEnd:
        Warn(c, "dropped-end", line.number,
             "name " + part + " in path " + shown +
                 " ends with a blank or a dot, which Windows drops: the run "
                 "writes " + Shown(fact.becomes));
        break;
      case PathQuirk::kDeviceName:
        usable = CheckDevice(c, line, path, fact, role) && usable;
        break;
      case PathQuirk::kUtf8Name:
      case PathQuirk::kAnsiName:
        CheckPathBytes(c, line.number, fact);
        break;
    }
  }
  return usable;
}

bool SameAsAny(const FileIdentity& target,
               std::initializer_list<FileIdentity> others) {
  for (const FileIdentity& other : others) {
    if (SameFile(target, other)) return true;
  }
  return false;
}

// The credit file's name in the current directory, however spelt or
// reached, where no credit file exists to compare with while checking.
bool NamesCreditFile(std::string_view path) {
  const std::string final = FinalPathOf(path);
  const std::string_view name =
      std::string_view(final).substr(FolderPrefixOf(final).size());
  return ComparablePath(name) == ComparablePath(kCreditFileName) &&
         SameFile(IdentityOfPath(DirectoryOf(final)), IdentityOfPath("."));
}

void CheckListingPath(Checker& c, const ConfigLine& line, std::string_view path,
                      const FileIdentity& uploadList) {
  const std::string refused = "; " + RunEnds(Refusal::kNoOutput, path);
  auto refuse = [&](std::string why) {
    Fail(c, "listing", line.number, why + refused);
  };
  if (path.empty()) return refuse(std::string(kJobKey) + " names no path");
  if (path.find('\0') != std::string_view::npos) {
    return refuse("path " + Shown(path) + " holds a NUL byte, which no file "
                  "name can");
  }
  if (IsPathSeparator(path.back())) {
    return refuse("listing " + Shown(path) +
                  " ends in a separator, so it names a folder, not a file");
  }
  FileIdentity target = IdentityOfPath(path);
  // No credit file exists while checking: its name counts as well.
  if (SameAsAny(target, {uploadList, IdentityOfPath(c.configPath),
                         IdentityOfPath(kCreditFileName)}) ||
      NamesCreditFile(path)) {
    return refuse("listing " + Shown(path) +
                  " is the upload list, the configuration or the credit file");
  }
  if (!SharedDirectoriesAllow(path)) {
    return refuse("listing " + Shown(path) +
                  " leads through another user's link, or to another user's "
                  "file or a second name of one, in a directory shared by all "
                  "(sticky and writable for all)");
  }
  // The run writes the file behind the path's symbolic links.
  const std::string final = FinalPathOf(path);
  const PathKind kind = KindOfPath(final);
  if (kind == PathKind::kDirectory) {
    return refuse("listing " + Shown(path) + " is a directory");
  }
  const std::string directory = DirectoryOf(final);
  if (KindOfPath(directory) != PathKind::kDirectory) {
    return refuse("directory " + Shown(directory) + " does not exist");
  }
  const bool exists = kind != PathKind::kMissing;
  if (exists && !MayWrite(final)) {
    return refuse("listing " + Shown(path) + " is read-only for the run");
  }
  if (!MayWrite(directory)) {
    if (!exists) {
      return refuse("the run cannot make files in " + Shown(directory));
    }
    Warn(c, "listing", line.number,
         "the run cannot make files in " + Shown(directory) +
             ", so the listing is written in place, not replaced when "
             "complete");
  }
}

// A /PKT= job's path: the folder its packet is made in.
void CheckPacketFolder(Checker& c, const ConfigLine& line,
                       std::string_view path) {
  const std::string refused = "; " + RunEnds(Refusal::kNoOutput, path);
  auto refuse = [&](std::string why) {
    Fail(c, "listing", line.number, why + refused);
  };
  if (path.empty()) return refuse(std::string(kJobKey) + " names no folder");
  if (path.find('\0') != std::string_view::npos) {
    return refuse("path " + Shown(path) + " holds a NUL byte, which no file "
                  "name can");
  }
  if (!SharedDirectoriesAllowFolder(path)) {
    return refuse("folder " + Shown(path) + " for the packet " +
                  kThroughAnotherUsersLink);
  }
  if (KindOfPath(path) != PathKind::kDirectory) {
    return refuse("folder " + Shown(path) +
                  " for the packet does not exist or is no folder");
  }
  if (!MayWrite(path)) {
    return refuse("the run cannot make files in " + Shown(path));
  }
}

// A header or footer file, opened as the run opens it before the listing.
void CheckBoardFile(Checker& c, const ConfigLine& line, std::string_view path,
                    std::string_view listingPath, const OptionWord& option) {
  const Refusal refusal = *option.unreadable;
  TextReader reader;
  std::string reason;
  if (OpenResult result = reader.Open(path, FileKinds::kRegularOnly);
      !result.opened()) {
    reason = result.outcome == OpenOutcome::kNotRegular
                 ? "is not a regular file"
             : result.outcome == OpenOutcome::kDeviceName
                 ? "names a device, not a file"
                 : std::string("cannot be read: ") + std::strerror(result.error);
  } else if (SameAsAny(reader.identity(), {IdentityOfPath(listingPath),
                                           IdentityOfPath(kCreditFileName)})) {
    reason = "is the job's listing or the credit file";
  }
  if (reason.empty()) return;
  Fail(c, "board-file", line.number,
       std::string(option.switchesOn) + " file " + Shown(path) + " " + reason +
           "; " + RunEnds(refusal, path));
}

// After the header only FILE= lines count; a key there, or almost a
// FILE= line, is skipped by the run.
void CheckSkippedLine(Checker& c, const ConfigLine& line) {
  const HeaderKey* key = HeaderKeyOf(line.text);
  if (!key) {
    CheckAlmostKey(c, line);
  } else if (c.headerAccepted) {
    Warn(c, "late-key", line.number,
         std::string(key->key) + " after the first " + std::string(kJobKey) +
             " line is not read; the line is ignored");
  }
}

// Counts the files a walk lists.
class FileCount : public EntrySink {
 public:
  void Area(std::string_view) override {}
  void File(const ListedFile&) override { ++files; }
  std::size_t files = 0;
};

// Walks the list as the job's walk does, handing its areas and files to
// sink, through filter when there is one; false when the list cannot be
// read, which the list's own findings say.
bool WalkAsTheJob(const Checker& c, const ListingJob& job, EntrySink& sink,
                  FileFilter* filter = nullptr) {
  TextReader list;
  if (!list.Open(c.settings.inputPath, FileKinds::kRereadable).opened()) {
    return false;
  }
  TextWriter nowhere;
  nowhere.OpenSink();
  CreditFile credits{""};
  credits.OpenSink();
  ProgressDisplay display;
  const JobSelection selection = SelectionOf(job, c.settings);
  try {
    ProcessUploadList({list, nowhere, credits}, job,
                      {c.settings.sysopName, c.settings.hiddenAreas}, display,
                      nullptr,
                      {.sink = &sink,
                       .quiet = true,
                       .filter = filter,
                       .selection = &selection});
  } catch (const IoError&) {
    return false;
  }
  return true;
}

// How many files the job's walk lists tonight, through filter when there
// is one; none when the list cannot be read.
std::optional<std::size_t> FilesListedBy(const Checker& c,
                                         const ListingJob& job,
                                         FileFilter* filter = nullptr) {
  FileCount count;
  if (!WalkAsTheJob(c, job, count, filter)) return std::nullopt;
  return count.files;
}

// The first file a walk lists, and its area.
class FirstFile : public EntrySink {
 public:
  void Area(std::string_view areaName) override {
    if (!found) area = areaName;
  }
  void File(const ListedFile& file) override {
    if (found) return;
    name = file.fileName;
    found = true;
  }
  std::string area, name;
  bool found = false;
};

// Where a web file's job leads its readers: with DOWNLOAD=, the first
// file's address; a feed without it, to the page or the folder, with
// DOWNLOAD= suggested. Empty when there is nothing to say.
std::string WebLinksItem(const Checker& c, const ListingJob& job) {
  const ListingFormat format = FormatOf(job);
  if (format != ListingFormat::kHtml && format != ListingFormat::kJson &&
      format != ListingFormat::kAtom) {
    return "";
  }
  const std::string download(KeyOf(HeaderKeyId::kDownload).key);
  if (c.settings.download) {
    FirstFile first;
    if (!c.listWalked || !WalkAsTheJob(c, job, first) || !first.found) {
      return "";
    }
    return "files linked to their " + download + " addresses, the first " +
           ListedFileAddress(*c.settings.download, first.area, first.name);
  }
  if (format != ListingFormat::kAtom || !c.settings.site) return "";
  const std::vector<ListingJob> pages = WebPageJobsOf(c.settings);
  const ListingJob* page = PageOfFeed(job, pages);
  const std::string to =
      page ? "their files' lines on the page " +
                 AddressInFolder(*c.settings.site, page->outputPath.View())
           : "the folder " + c.settings.site->folder;
  return "entries lead to " + to + " (" + download +
         " would lead each to its file)";
}

// A header or footer file as the run opens it; false when it names one
// that cannot be read, which the job's findings say.
bool OpenBoardFileOf(TextReader& reader, const Text& path) {
  return path.Empty() ||
         reader.Open(path, FileKinds::kRegularOnly).opened();
}

// The credits of a walk whose thanks section reads them back: a file of
// the system's temporary folder, since a check makes none in the board's.
std::string TemporaryCreditPath() {
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::random_device random;
  return (folder / ("qxlst-check-" + std::to_string(random()) + ".$$$"))
      .string();
}

// How many messages the job's packet holds tonight: its listing made as
// the run makes it (header, footer, walk through filter, thanks section),
// into the run's announcement text, which splits it by the walk's areas
// as the run's does. None when a file it needs cannot be read.
std::optional<std::size_t> MessagesOf(const Checker& c, const ListingJob& job,
                                      FileFilter& filter) {
  TextReader list, header, footer;
  if (!list.Open(c.settings.inputPath, FileKinds::kRereadable).opened() ||
      !OpenBoardFileOf(header, job.headerPath) ||
      !OpenBoardFileOf(footer, job.footerPath)) {
    return std::nullopt;
  }
  CreditFile credits{job.acknowledge ? TemporaryCreditPath() : ""};
  if (!job.acknowledge) {
    credits.OpenSink();
  } else if (credits.path().empty() || credits.Create() != 0) {
    return std::nullopt;
  }
  AnnouncementText text;
  // Only the count is wanted: a long night's text is not kept.
  text.DrainTo([](std::string_view) {});
  TextWriter nowhere;
  nowhere.OpenSink();
  nowhere.SetFilter(&text);
  UploaderTable uploaders;
  ProgressDisplay display;
  const JobSelection selection = SelectionOf(job, c.settings);
  std::optional<std::size_t> messages;
  try {
    const ListingResult result = GenerateListing(
        {list, nowhere, credits},
        {job.headerPath.Empty() ? nullptr : &header,
         job.footerPath.Empty() ? nullptr : &footer},
        job, {c.settings.sysopName, c.settings.hiddenAreas}, uploaders, display,
        &filter, &selection, /*places=*/nullptr, /*marks=*/&text);
    nowhere.Close();
    if (!result.creditFileNotReopened) messages = MessageCountOf(text);
  } catch (const IoError&) {
    // The list or a board file that cannot be read: its own findings say so.
  }
  nowhere.SetFilter(nullptr);
  if (job.acknowledge) {
    try {
      credits.Remove();
    } catch (const IoError&) {
      // A temporary file left behind changes nothing the check says.
    }
  }
  return messages;
}

// "1 message from 2:250/100 to 2:250/1": what the packet holds and where
// it goes, as the run addresses it.
std::string PacketItem(const Checker& c, std::optional<std::size_t> messages) {
  if (!c.settings.address || !messages) return "";
  const FtnAddress& from = *c.settings.address;
  return ", " + std::to_string(*messages) +
         (*messages == 1 ? " message" : " messages") + " from " +
         FormatFtnAddress(from) + " to " +
         FormatFtnAddress(c.settings.uplink.value_or(from));
}

// What a packet job would announce tonight and what its echo has had
// announced of tonight's files: the run's walk and filter, over the state
// as it is (never moved aside: a check writes nothing).
std::string AnnouncementCounts(Checker& c, const ListingJob& job) {
  if (!c.board) c.board = LoadBoardState(DamagedState::kLeaveInPlace);
  EchoMemory& echo =
      c.board->state.EchoOf(job.echoTag.View(), job.outputPath.View());
  AnnouncementFilter filter(echo, NightOf(c.now), Announce::kNewFiles);
  const std::optional<std::size_t> files = FilesListedBy(c, job, &filter);
  if (!files) return "";
  std::string packet = ", no packet";
  if (*files > 0) {
    AnnouncementFilter again(echo, NightOf(c.now), Announce::kNewFiles);
    packet = PacketItem(c, MessagesOf(c, job, again));
    // A later job of the same echo finds them announced, as in the run;
    // only in the check's own copy of the state.
    RememberAnnounced(echo, filter.listed(), NightOf(c.now));
  }
  return ", " + std::to_string(*files) + (*files == 1 ? " file" : " files") +
         " to announce, " + std::to_string(filter.announcedBefore()) +
         " already announced" + packet;
}

// A feed whose window tonight's list alone overflows keeps the newest:
// how many it leaves out, as an item of the job's note; empty when none.
std::string FeedWindowItem(const Checker& c, const ListingJob& job) {
  if (!AsksFor(job, ListingFormat::kAtom) || !c.listWalked) return "";
  const std::size_t room = FeedCountOf(job.feedEntries.View(), kMostFeedEntries)
                               .value_or(kDefaultFeedEntries);
  const std::size_t files = FilesListedBy(c, job).value_or(0);
  if (files <= room) return "";
  return std::to_string(files - room) + " of tonight's " +
         std::to_string(files) + " files left out (the oldest by date)";
}

// Which of tonight's areas a job with "/AREAS=" lists, as an item of its
// note; empty without the word. Names are joined by "; ", as the note's
// items are by ", ".
std::string AreasListedItem(const Checker& c, const ListingJob& job) {
  if (job.areaPatterns.Empty() || !c.listWalked) return "";
  const JobSelection selection = SelectionOf(job, c.settings);
  std::vector<std::string_view> listed;
  for (const std::string& name : c.areaNames) {
    if (selection.ListsArea(name) &&
        std::find(listed.begin(), listed.end(), name) == listed.end()) {
      listed.push_back(name);
    }
  }
  if (listed.empty()) return "none of tonight's areas listed";
  std::string item = "tonight's areas listed: ";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    item += (i == 0 ? "" : "; ") + Plain(listed[i]);
  }
  return item;
}

// An "/AREAS=" pattern that matches no area of tonight's list, as a HIDE=
// pattern that hides none is warned of.
void CheckAreaChoices(Checker& c, const ConfigLine& line,
                      const ListingJob& job) {
  if (job.areaPatterns.Empty() || !c.listWalked || c.areaNames.empty()) {
    return;
  }
  const std::string word(OptionOf(OptionId::kAreas).word);
  for (const AreaChoice& choice : AreaChoicesOf(job.areaPatterns.View())) {
    // The job's refusal tells of an empty one.
    if (choice.pattern.Empty()) continue;
    const bool matches =
        std::any_of(c.areaNames.begin(), c.areaNames.end(),
                    [&](const std::string& name) {
                      return MatchesAreaPattern(choice.pattern, name);
                    });
    if (matches) continue;
    const std::string pattern =
        (choice.leavesOut ? "!" : "") + std::string(choice.pattern.View());
    Warn(c, "areas", line.number,
         word + " pattern " + Shown(pattern) +
             " matches no area of the upload list");
  }
}

// What a job will write: "NEW.TXT: colour style, thanks section, header
// LOGO.ANS".
void NoteJob(Checker& c, const ConfigLine& line, const ListingJob& job) {
  std::string what = Plain(job.outputPath) + ":";
  const char* separator = " ";
  if (StyleOf(job) == ListingStyle::kPlain && ChecksOf(KindOf(job)).styled) {
    what += " " + std::string(kPlainStyle);
    separator = ", ";
  }
  for (const OptionWord& option : OptionWords()) {
    if (!IsOn(option, job)) continue;
    if (option.ignoredBy & KindBit(KindOf(job))) continue;
    if (option.usedBy && !(option.usedBy & FormatBit(FormatOf(job)))) continue;
    what += separator + std::string(option.switchesOn);
    if (option.valueOf) what += " " + Plain(*option.valueOf(job));
    separator = ", ";
  }
  if (KindOf(job) == JobKind::kPacket) what += AnnouncementCounts(c, job);
  if (std::string areas = AreasListedItem(c, job); !areas.empty()) {
    what += separator + areas;
  }
  if (std::string window = FeedWindowItem(c, job); !window.empty()) {
    what += separator + window;
  }
  if (std::string links = WebLinksItem(c, job); !links.empty()) {
    what += separator + links;
  }
  Add(c, "note", c.configPath, line.number, Severity::kNote, what);
}

// A feed's id is its address in the URL= folder, which feeds of one name
// in two folders share.
void CheckFeedAddress(Checker& c, const ConfigLine& line,
                      std::string_view path) {
  const std::string address = AddressInFolder(*c.settings.site, path);
  auto [first, isNew] = c.feedAddresses.try_emplace(address, line.number);
  if (isNew) return;
  Warn(c, "feed-id", line.number,
       "feed " + Shown(path) + " has the address " + address +
           " of the feed on line " + std::to_string(first->second) +
           ", its id: feed readers take the two for one feed (URL= names "
           "one folder)");
}

// One FILE= line, its refusals in the order the run meets them: the cut
// line, the header and footer files, then the listing.
void CheckJob(Checker& c, const ConfigLine& line, const FileIdentity& uploadList,
              std::unordered_map<std::string, std::size_t>& seenPaths) {
  ListingJob job = DecodeJob(line.text);
  std::string path(job.outputPath.View());
  if (line.cut) {
    Fail(c, "cut-job", line.number,
         std::string(kJobKey) + " line has " + TooLong() + " and was cut; " + RunEnds(Refusal::kNoOutput, path));
    return;
  }
  if (c.notes) NoteJob(c, line, job);
  if (line.text.find('\t') != std::string::npos) {
    Warn(c, "tab", line.number,
         std::string(kJobKey) +
             " line holds a tab; only a blank ends the path or an option");
  }
  // The run refuses such a job as it reaches it, before its files.
  if (std::optional<RunFailure> refusal = RefusalOfJob(job, c.settings)) {
    const std::string why =
        refusal->cause.empty() ? "" : " (" + Plain(refusal->cause) + ")";
    Fail(c, "job", line.number,
         "the job is refused" + why + "; " + RunEndsWith(*refusal));
  } else if (KindOf(job) == JobKind::kDataFile &&
             c.sourceDate.kind == SourceDate::Kind::kMalformed) {
    Fail(c, "source-date", line.number,
         std::string(kSourceDateEpoch) + "=" + Shown(c.sourceDate.value) +
             " " + std::string(kSourceDateWhy) + "; " +
             RunEnds(Refusal::kBadSourceDate, Shown(c.sourceDate.value)));
  }
  std::vector<std::string_view> words = WordsAfterPath(line.text);
  for (std::string_view word : words) CheckWord(c, line, word);
  for (const auto& [option, format] : IgnoredOptionsOf(job)) {
    Warn(c, "option", line.number,
         std::string(option->word) + " has no effect with " +
             std::string(format->word) + "; it is ignored");
  }
  for (const auto& [option, format] : UnusedOptionsOf(job)) {
    Warn(c, "option", line.number,
         std::string(option->word) + " has no effect without " +
             std::string(format->word) + "; it is ignored");
  }
  CheckOptionsInPath(c, line, path, "path", words);
  CheckAreaChoices(c, line, job);
  for (const OptionWord& option : OptionWords()) {
    // A format without header and footer never opens them.
    if (!option.unreadable || !ChecksOf(KindOf(job)).styled) continue;
    const Text& board = *option.valueOf(job);
    if (board.Empty()) continue;
    CheckOptionsInPath(c, line, board,
                       std::string(option.switchesOn) + " path", words);
    CheckBytesOf(c, line.number, board);
    CheckBoardFile(c, line, board, path, option);
  }
  const PathRole role = ChecksOf(KindOf(job)).path;
  const bool packet = role == PathRole::kPacketFolder;
  const bool usable = CheckPathForm(c, line, path, role);
  // Packets take new names in their folder, so folders may repeat.
  if (packet) {
    if (usable) CheckPacketFolder(c, line, path);
    return;
  }
  // The first line that names a listing, looked up in constant time: a
  // configuration may hold a great many FILE= lines.
  auto [first, isNew] = seenPaths.try_emplace(ComparablePath(path), line.number);
  if (!isNew) {
    Warn(c, "same-listing", line.number,
         "listing " + Shown(path) + " is also named on line " +
             std::to_string(first->second) +
             "; the later listing replaces the earlier");
  } else if (AsksFor(job, ListingFormat::kAtom) && c.settings.site) {
    CheckFeedAddress(c, line, path);
  }
  if (usable) CheckListingPath(c, line, path, uploadList);
}

void CheckJobs(Checker& c, const FileIdentity& uploadList) {
  std::unordered_map<std::string, std::size_t> seenPaths;
  for (std::size_t i = c.firstJob; i < c.lines.size(); ++i) {
    const ConfigLine& line = c.lines[i];
    if (StartsWith(line.text, kJobKey)) {
      CheckJob(c, line, uploadList, seenPaths);
    } else {
      CheckSkippedLine(c, line);
    }
  }
}

// ---------------------------------------------------------------------------
// The upload list, opened as the run opens it and walked by its lint.

void WalkList(Checker& c, TextReader& list) {
  const std::string path(c.settings.inputPath.View());
  const ListFindings report = [&](ListFinding finding) {
    Add(c, finding.kind, path, finding.line, Severity::kWarning,
        std::move(finding.text));
  };
  c.areaNames = LintUploadList(list, c.settings.sysopName, c.settings.dateOrder,
                               c.datesRead, report)
                    .areaNames;
  c.listWalked = true;
}

// The upload list as the sources are opened; returns its identity.
FileIdentity CheckUploadList(Checker& c) {
  const Text& input = c.settings.inputPath;
  const std::size_t inputLine = c.inputLine;
  if (inputLine == 0 || c.settings.inputPathCut) return {};
  const std::string refused = "; " + RunEnds(Refusal::kNoInput, input);
  if (input.Empty()) {
    Fail(c, "input", inputLine,
         std::string(KeyOf(HeaderKeyId::kInput).key) +
             " names no upload list" + refused);
    return {};
  }
  CheckBytesOf(c, inputLine, input);
  TextReader list;
  OpenResult result = list.Open(input, FileKinds::kRereadable);
  if (result.outcome == OpenOutcome::kNotRereadable) {
    Fail(c, "input", inputLine,
         "upload list " + Shown(input) +
             " is not a regular file, and each listing reads it again from "
             "its start" + refused);
    return {};
  }
  if (!result.opened()) {
    Fail(c, "input", inputLine,
         "upload list " + Shown(input) + " cannot be opened: " +
             WhyNotOpened(result) + refused);
    return {};
  }
  const std::string credit(kCreditFileName);
  if (!MayWrite(".")) {
    Fail(c, "credit-file", 0,
         "the run cannot make its credit file " + credit +
             " in the current directory; " + RunEnds(Refusal::kNoCreditFile));
  }
  if (KindOfName(kCreditFileName) == PathKind::kDirectory) {
    Fail(c, "credit-file", 0,
         "a directory has the credit file's name " + credit + "; " +
             RunEnds(Refusal::kNoCreditFile));
  }
  if (std::string why = ForeseenLockFailure(); !why.empty()) {
    Fail(c, "lock", 0,
         "the run cannot keep a second run out of this directory: " + why +
             "; " + RunEnds(Refusal::kNoCreditFile));
  }
  if (SameAsAny(IdentityOfPath(kCreditFileName),
                {list.identity(), IdentityOfPath(c.configPath)})) {
    Fail(c, "credit-file", 0,
         "the credit file's name " + credit +
             " is the upload list or the configuration; " +
             RunEnds(Refusal::kNoCreditFile));
  }
  FileIdentity identity = list.identity();
  try {
    WalkList(c, list);
  } catch (const IoError& failure) {
    Add(c, "read", std::string(input.View()), 0, Severity::kError,
        "cannot be read: " + std::string(std::strerror(failure.error())) +
            "; a run ends with the I/O report and status " +
            std::to_string(std::min(failure.error(), 255)));
  }
  return identity;
}

void CheckHiddenAreas(Checker& c) {
  if (!c.listWalked || c.areaNames.empty()) return;
  const HeaderKey& hide = KeyOf(HeaderKeyId::kHide);
  const std::string all(OptionOf(OptionId::kAll).word);
  for (std::size_t i = 0; i < c.firstJob; ++i) {
    const ConfigLine& line = c.lines[i];
    if (!StartsWith(line.text, hide.key)) continue;
    Text pattern = Trim(std::string_view(line.text).substr(hide.key.size()));
    if (pattern.Empty()) continue;
    std::size_t hidden = 0;
    for (const std::string& name : c.areaNames) {
      if (MatchesAreaPattern(pattern, name)) ++hidden;
    }
    const std::string what =
        std::string(hide.key) + " pattern " + Shown(pattern);
    if (hidden == 0) {
      Warn(c, "hide", line.number, what + " hides no area of the upload list");
    } else if (hidden == c.areaNames.size()) {
      Warn(c, "hide", line.number,
           what + " hides every area; a listing without " + all +
               " lists nothing");
    }
  }
}

}  // namespace

CheckReport CheckBoard(std::string_view configPath, CheckDetail detail,
                       std::optional<std::int64_t> clock) {
  // The walk would draw its progress.
  SilenceConsole();
  Checker c;
  c.configPath = std::string(configPath);
  c.now =
      clock.value_or(std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
  c.notes = detail == CheckDetail::kNotes;
  c.sourceDate = SourceDateOf(std::getenv(kSourceDateEpoch.data()));
  try {
    if (ReadLines(c)) {
      ConfigFile config;
      c.settings.configPath = c.configPath;
      c.headerAccepted = !ReadConfiguration(c.settings, config).has_value();
      CheckHeader(c);
      CheckLineForms(c);
      FileIdentity uploadList = CheckUploadList(c);
      CheckJobs(c, uploadList);
      CheckHiddenAreas(c);
    }
  } catch (const IoError& failure) {
    Add(c, "read", failure.path(), 0, Severity::kError,
        "cannot be read: " + std::string(std::strerror(failure.error())));
  }
  int status = c.findings.errors() > 0     ? 2
               : c.findings.warnings() > 0 ? 1
                                           : 0;
  return {c.findings.Report(), status};
}

int RunCheck(std::string_view configPath, CheckDetail detail,
             std::optional<std::int64_t> clock) {
  CheckReport report = CheckBoard(configPath, detail, clock);
  WriteStandardOutput(report.text);
  return report.status;
}
