#include "run/check.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "listing/area_pattern.h"
#include "listing/listing_body.h"
#include "listing/size_abbreviation.h"
#include "run/configuration.h"
#include "run/findings.h"
#include "support/console.h"
#include "support/cp437.h"
#include "support/display_text.h"
#include "support/file_replacement.h"
#include "support/io_error.h"
#include "support/path_facts.h"
#include "support/text_file.h"
#include "support/text_helpers.h"

namespace {

constexpr std::string_view kCreditFileName = "QXLST151.$$$";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const std::string kSeparatorLine(79, '-');

// The keys a configuration knows, for the suggestions.
constexpr std::string_view kKeys[] = {"SYSOP=", "BBS=", "INPUT=", "FILE=",
                                      "HIDE="};
constexpr std::string_view kRequiredKeys[] = {"SYSOP=", "BBS=", "INPUT="};
// The options that count anywhere in a FILE= line, and what each switches
// on; and every option, for the suggestions.
constexpr std::pair<std::string_view, std::string_view> kAnywhereOptions[] = {
    {"/COLOUR", "the colour style"},
    {"/ACK", "the thanks section"},
    {"/MESS", "the message style"},
};
constexpr std::string_view kOptions[] = {"/COLOUR", "/ACK",  "/MESS", "/TOTALS",
                                         "/ALL",    "/HEAD=", "/FOOT="};

std::string Incorrect() {
  return "a run ends with status 2 (\"ERROR: Incorrect config file\")";
}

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
template <std::size_t N>
std::string_view Suggest(std::string_view word,
                         const std::string_view (&known)[N]) {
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

std::string DirectoryOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// ---------------------------------------------------------------------------
// The configuration's lines and header.

bool ReadLines(Checker& c) {
  TextReader reader;
  if (int error = reader.Open(c.configPath)) {
    Fail(c, "open", 0,
         std::string("cannot be opened: ") + std::strerror(error) +
             "; a run ends with status 1 (\"ERROR: Cannot Open "
             "Configuration File: " + Plain(c.configPath) + "\")");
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
    if (StartsWith(c.lines[i].text, "FILE=")) {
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
  std::string_view key = Suggest(word + "=", kKeys);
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

void CheckValue(Checker& c, const ConfigLine& line, std::string_view key,
                std::string_view value) {
  const std::size_t keep = key == "SYSOP=" ? 23 : key == "BBS=" ? 30 : 0;
  if (keep > 0 && value.size() > keep) {
    Warn(c, "long-value", line.number,
         std::string(key) + " value has " + std::to_string(value.size()) +
             " characters; only the first " + std::to_string(keep) +
             " are kept (" + Shown(value.substr(0, keep)) + ")");
  }
  if (!value.empty() && value.front() == ' ' && key != "HIDE=") {
    Warn(c, "leading-blank", line.number,
         std::string(key) + " value begins with a blank, which is part of "
                            "it: " + Shown(value));
  }
  if (EndsWithBlankOrTab(value) && key != "HIDE=") {
    Warn(c, "trailing-blank", line.number,
         std::string(key) + " value ends with " +
             (value.back() == '\t' ? "a tab" : "a blank") +
             ", which is part of it: " + Shown(value));
  }
  if (key == "SYSOP=" && LooksLikeUtf8(value)) {
    Warn(c, "utf8-sysop", line.number,
         "SYSOP= value is UTF-8, not CP437: the upload list writes names in "
         "CP437, so the operator's own uploads would be thanked");
  }
  if (key == "INPUT=" && line.cut && line.number == c.inputLine) {
    Fail(c, "cut-input", line.number,
         "INPUT= line has more than 255 characters and was cut; a run ends "
         "with status 3 (\"ERROR: Cannot open Input File: ...\")");
  }
}

void CheckHeader(Checker& c) {
  for (std::size_t i = 0; i < c.firstJob; ++i) {
    if (StartsWith(c.lines[i].text, "INPUT=")) c.inputLine = c.lines[i].number;
  }
  std::size_t firstSeen[std::size(kKeys)] = {};
  for (std::size_t i = 0; i < c.firstJob; ++i) {
    const ConfigLine& line = c.lines[i];
    if (i == 0 && StartsWith(line.text, kByteOrderMark)) {
      Warn(c, "bom", line.number,
           "line 1 begins with a UTF-8 byte-order mark; a key on it is not "
           "seen");
    }
    std::string_view key = HeaderKeyOf(line.text);
    if (key.empty()) {
      CheckAlmostKey(c, line);
      continue;
    }
    std::size_t k = static_cast<std::size_t>(
        std::find(std::begin(kKeys), std::end(kKeys), key) - std::begin(kKeys));
    if (key != "HIDE=" && firstSeen[k] != 0) {
      Warn(c, "repeated-key", line.number,
           std::string(key) + " is given again (also on line " +
               std::to_string(firstSeen[k]) + "); the last one wins");
    }
    if (firstSeen[k] == 0) firstSeen[k] = line.number;
    CheckValue(c, line, key, std::string_view(line.text).substr(key.size()));
  }
  if (c.headerAccepted) return;
  if (c.firstJob == c.lines.size()) {
    Fail(c, "no-job", 0, "no FILE= line; " + Incorrect());
  }
  for (std::string_view key : kRequiredKeys) {
    std::size_t k = static_cast<std::size_t>(
        std::find(std::begin(kKeys), std::end(kKeys), key) - std::begin(kKeys));
    if (firstSeen[k] != 0) continue;
    std::size_t later = 0;
    for (std::size_t i = c.firstJob; i < c.lines.size() && later == 0; ++i) {
      if (StartsWith(c.lines[i].text, key)) later = c.lines[i].number;
    }
    if (later != 0) {
      Fail(c, "missing-key", later,
           std::string(key) +
               " comes after the first FILE= line, where it is not read; " +
               Incorrect());
    } else {
      Fail(c, "missing-key", 0,
           "no " + std::string(key) + " line; " + Incorrect());
    }
  }
}

// Lines anywhere: cut at 255, or holding an LF of mixed line ends.
void CheckLineForms(Checker& c) {
  for (const ConfigLine& line : c.lines) {
    bool counting = line.number == c.inputLine;
    if (line.cut && !StartsWith(line.text, "FILE=") && !counting) {
      Warn(c, "cut-line", line.number,
           "line has more than 255 characters; the rest is cut off");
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

// The words after a FILE= line's path.
std::vector<std::string_view> WordsAfterPath(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return words;
  std::string_view rest = line.substr(blank + 1);
  while (!rest.empty()) {
    std::size_t end = rest.find(' ');
    if (end != 0) words.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
  return words;
}

// A word made only of the anywhere options, such as "/ACK/MESS".
bool OnlyAnywhereOptions(std::string_view word) {
  while (!word.empty()) {
    bool matched = false;
    for (const auto& [option, effect] : kAnywhereOptions) {
      if (StartsWith(word, option)) {
        word.remove_prefix(option.size());
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

bool TakesPath(std::string_view word) {
  return (StartsWith(word, "/HEAD=") || StartsWith(word, "/FOOT=")) &&
         word.size() > 6;
}

void CheckWord(Checker& c, const ConfigLine& line, std::string_view word) {
  if (word == "/TOTALS" || word == "/ALL" || TakesPath(word) ||
      OnlyAnywhereOptions(word)) {
    return;
  }
  if (word == "/HEAD=" || word == "/FOOT=") {
    Warn(c, "option", line.number,
         Shown(word) + " has no path after \"=\"; it is ignored");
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
  std::string_view meant = Suggest(stem, kOptions);
  Warn(c, "option", line.number,
       "word " + Shown(word) + " is not an option; it is ignored" +
           (meant.empty() ? "" : " (did you mean \"" + std::string(meant) +
                                     "\"?)"));
}

// An anywhere option inside a path switches on what it names.
void CheckOptionsInPath(Checker& c, const ConfigLine& line,
                        std::string_view path, std::string_view what,
                        const std::vector<std::string_view>& words) {
  for (const auto& [option, effect] : kAnywhereOptions) {
    if (Position(option, path) == 0) continue;
    bool given = false;
    for (std::string_view word : words) {
      if (OnlyAnywhereOptions(word) && Position(option, word) != 0) given = true;
    }
    if (given) continue;
    Warn(c, "option-in-path", line.number,
         std::string(what) + " " + Shown(path) + " holds \"" +
             std::string(option) + "\", which switches on " +
             std::string(effect));
  }
}

void CheckPathForm(Checker& c, const ConfigLine& line, std::string_view path) {
  if (path.find('\\') != std::string_view::npos) {
    Warn(c, "dos-path", line.number,
         "path " + Shown(path) +
             " holds a backslash, which is part of a file name here, not a "
             "directory separator");
  }
  if (path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0]))) {
    Warn(c, "dos-path", line.number,
         "path " + Shown(path) +
             " begins with a drive letter, which is part of a file name here");
  }
}

bool SameAsAny(const FileIdentity& target,
               std::initializer_list<FileIdentity> others) {
  for (const FileIdentity& other : others) {
    if (SameFile(target, other)) return true;
  }
  return false;
}

void CheckListingPath(Checker& c, const ConfigLine& line, std::string_view path,
                      const FileIdentity& uploadList) {
  const std::string refused = "; a run ends with status 2 (\"ERROR - Cannot "
                              "open output file: " + Plain(path) + "\")";
  auto refuse = [&](std::string why) {
    Fail(c, "listing", line.number, why + refused);
  };
  if (path.empty()) return refuse("FILE= names no path");
  if (path.find('\0') != std::string_view::npos) {
    return refuse("path " + Shown(path) + " holds a NUL byte, which no file "
                  "name can");
  }
  FileIdentity target = IdentityOfPath(path);
  // No credit file exists while checking: its name counts as well.
  if (SameAsAny(target, {uploadList, IdentityOfPath(c.configPath),
                         IdentityOfPath(kCreditFileName)}) ||
      path == kCreditFileName || path == "./" + std::string(kCreditFileName)) {
    return refuse("listing " + Shown(path) +
                  " is the upload list, the configuration or the credit file");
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

void CheckBoardFile(Checker& c, const ConfigLine& line, std::string_view path,
                    std::string_view listingPath, bool header) {
  const std::string message =
      std::string(header ? "ERROR: Cannot open Header File: "
                         : "ERROR: Cannot open Footer File: ") +
      Plain(path);
  const std::string what = header ? "header file " : "footer file ";
  TextReader reader;
  std::string reason;
  if (int error = reader.Open(path, FileKinds::kRegularOnly)) {
    // kRegularOnly refuses anything else with EINVAL.
    reason = error == EINVAL ? "is not a regular file"
                             : std::string("cannot be read: ") +
                                   std::strerror(error);
  } else if (SameAsAny(reader.identity(), {IdentityOfPath(listingPath),
                                           IdentityOfPath(kCreditFileName)})) {
    reason = "is the job's listing or the credit file";
  }
  if (reason.empty()) return;
  Fail(c, "board-file", line.number,
       what + Shown(path) + " " + reason + "; a run ends with status 7 (\"" +
           message + "\")");
}

// After the header only FILE= lines count; a key there, or almost a
// FILE= line, is skipped by the run.
void CheckSkippedLine(Checker& c, const ConfigLine& line) {
  std::string_view key = HeaderKeyOf(line.text);
  if (key.empty()) {
    CheckAlmostKey(c, line);
  } else if (c.headerAccepted) {
    Warn(c, "late-key", line.number,
         std::string(key) +
             " after the first FILE= line is not read; the line is ignored");
  }
}

void CheckJobs(Checker& c, const FileIdentity& uploadList) {
  std::vector<std::pair<std::string, std::size_t>> seenPaths;
  for (std::size_t i = c.firstJob; i < c.lines.size(); ++i) {
    const ConfigLine& line = c.lines[i];
    if (!StartsWith(line.text, "FILE=")) {
      CheckSkippedLine(c, line);
      continue;
    }
    ListingJob job = DecodeJob(line.text);
    std::string path(job.outputPath.View());
    if (line.cut) {
      Fail(c, "cut-job", line.number,
           "FILE= line has more than 255 characters and was cut; a run ends "
           "with status 2 (\"ERROR - Cannot open output file: " + Plain(path) +
               "\")");
      continue;
    }
    if (line.text.find('\t') != std::string::npos) {
      Warn(c, "tab", line.number,
           "FILE= line holds a tab; only a blank ends the path or an option");
    }
    std::vector<std::string_view> words = WordsAfterPath(line.text);
    for (std::string_view word : words) CheckWord(c, line, word);
    CheckOptionsInPath(c, line, path, "path", words);
    CheckPathForm(c, line, path);
    for (const auto& [earlier, number] : seenPaths) {
      if (earlier == path) {
        Warn(c, "same-listing", line.number,
             "listing " + Shown(path) + " is also named on line " +
                 std::to_string(number) +
                 "; the later listing replaces the earlier");
        break;
      }
    }
    seenPaths.emplace_back(path, line.number);
    CheckListingPath(c, line, path, uploadList);
    for (bool header : {true, false}) {
      const Text& board = header ? job.headerPath : job.footerPath;
      if (board.Empty()) continue;
      CheckOptionsInPath(c, line, board,
                         header ? "header path" : "footer path", words);
      CheckBoardFile(c, line, board, path, header);
    }
  }
}

// ---------------------------------------------------------------------------
// The upload list, walked as a listing job walks it.

struct ListCheck {
  Checker& c;
  std::string path;
  std::string sysopSlot;  // the operator as the upload list writes him
  Text sysopName;
  Text sysopUpper;        // his name trimmed and in upper case
  bool separatorSeen = false;
  bool slippedInArea = false;
  std::size_t areaLine = 0;
  std::string areaName = {};
  std::size_t areaFiles = 0;
  bool inArea = false;
};

void ListWarning(ListCheck& l, std::string_view kind, std::size_t line,
                 std::string text) {
  Add(l.c, kind, l.path, line, Severity::kWarning, std::move(text));
}

// Once per area: the first line where the three-line rhythm slips.
void Slipped(ListCheck& l, std::size_t line, std::string text) {
  if (l.slippedInArea) return;
  l.slippedInArea = true;
  ListWarning(l, "out-of-step", line, std::move(text));
}

void EndArea(ListCheck& l) {
  if (l.inArea && l.areaFiles == 0) {
    ListWarning(l, "empty-area", l.areaLine,
                "area " + Shown(l.areaName) + " has no files");
  }
  l.inArea = false;
}

bool AlmostSeparator(std::string_view line) {
  if (line.empty() || line[0] != '-') return false;  // most lines, at once
  std::size_t hyphens = line.find_first_not_of('-');
  if (hyphens == std::string_view::npos) hyphens = line.size();
  std::string_view rest = line.substr(hyphens);
  bool onlyTrail = rest.find_first_not_of(" \r") == std::string_view::npos;
  if (hyphens == 79) return !rest.empty() && onlyTrail;
  return (hyphens == 78 || hyphens == 80) && onlyTrail;
}

bool Blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

void CheckEntryLine1(ListCheck& l, std::size_t number, std::string_view line) {
  ++l.areaFiles;
  if (AlmostSeparator(line)) {
    ListWarning(l, "almost-separator", number,
                "line is almost a separator line (79 hyphens and nothing "
                "else); it is read as a file entry");
  }
  // A line out of step says nothing about its size column.
  if (Blank(Part(line, 1, 16)) && !Blank(Part(line, 17, 23))) {
    Slipped(l, number,
            "entry line 1 looks like an entry's line 2 (an uploader in columns "
            "17-39); the entries of this area may be shifted by a line");
    return;
  }
  if (Blank(Part(line, 1, 12))) {
    Slipped(l, number,
            "entry line 1 is blank in columns 1-12; the entries of this area "
            "may be shifted by a line");
    return;
  }
  std::string_view field = Part(line, 14, 12);
  if (!ReadSizeNumber(field)) {
    ListWarning(l, "size", number,
                "size field " + Shown(field) +
                    " is not a number in range; the listing shows 0b");
  }
}

void CheckEntryLine2(ListCheck& l, std::size_t number, std::string_view line) {
  if (line == kSeparatorLine) {
    Slipped(l, number,
            "a separator line is read as an entry's line 2; the next area is "
            "read as entries");
    return;
  }
  std::string_view uploader = Part(line, 17, 23);
  if (l.sysopName.Empty()) return;
  if (line.size() < 39 && PadRight(uploader, 23).View() == l.sysopSlot) {
    ListWarning(l, "short-sysop", number,
                "line 2 ends before column 39, so the operator's name does not "
                "match and his own upload will be thanked");
    return;
  }
  // His name in another case; lengths first, as this runs once per file.
  std::string_view name = TrimmedView(uploader);
  std::string_view upper = l.sysopUpper.View();
  if (name.size() == upper.size() && name != upper &&
      UpperCase(name).View() == upper) {
    ListWarning(l, "sysop-case", number,
                "the operator's name is written " + Shown(name) +
                    ", not in upper case; his own upload will be thanked");
  }
}

void OnListLine(ListCheck& l, WalkLine role, std::size_t number,
                std::string_view line, bool cut) {
  if (cut) {
    ListWarning(l, "cut-line", number,
                "line has more than 255 characters; the rest is cut off");
  }
  switch (role) {
    case WalkLine::kPreamble:
      if (line == kSeparatorLine) l.separatorSeen = true;
      break;
    case WalkLine::kAreaName:
      EndArea(l);
      l.separatorSeen = true;
      l.inArea = true;
      l.areaLine = number;
      l.areaName = std::string(TrimmedView(line));
      l.areaFiles = 0;
      l.slippedInArea = false;
      l.c.areaNames.push_back(l.areaName);
      break;
    case WalkLine::kEntryStart:
      if (line != kSeparatorLine) CheckEntryLine1(l, number, line);
      break;
    case WalkLine::kEntryLine2:
      CheckEntryLine2(l, number, line);
      break;
    case WalkLine::kEntryLine3:
      if (line == kSeparatorLine) {
        Slipped(l, number,
                "a separator line is read as an entry's line 3; the next area "
                "is read as entries");
      }
      break;
    case WalkLine::kAreaHeading:
      break;
  }
}

void WalkList(Checker& c, TextReader& list) {
  ListCheck l{c, std::string(c.settings.inputPath.View()),
              std::string(PadRight(UpperCase(c.settings.sysopName), 23).View()),
              Text(c.settings.sysopName.View()),
              UpperCase(TrimmedView(c.settings.sysopName))};
  TextWriter listing, credits;
  listing.OpenSink();
  credits.OpenSink();
  // Every area hidden: the walk reads each line exactly as a job does, and
  // spends nothing on file lines that nobody would see.
  static const Text kEverything[] = {Text("*")};
  ListingJob job;
  ProgressDisplay display;
  WalkObserver observer = [&](WalkLine role, std::string_view line) {
    OnListLine(l, role, list.LinesRead(), line, list.LastLineCut());
  };
  ProcessUploadList({list, listing, credits}, job,
                    {c.settings.sysopName, kEverything}, display, &observer);
  EndArea(l);
  c.listWalked = true;
  if (!l.separatorSeen) {
    ListWarning(l, "no-separator", 0,
                "holds no separator line (79 hyphens); every listing would be "
                "deleted");
  }
  if (list.CtrlZBeforeEnd()) {
    ListWarning(l, "ctrl-z", 0,
                "a Ctrl-Z after line " + std::to_string(list.LinesRead()) +
                    " ends the file; the rest is not read");
  }
}

// The upload list as the sources are opened; returns its identity.
FileIdentity CheckUploadList(Checker& c) {
  const Text& input = c.settings.inputPath;
  const std::size_t inputLine = c.inputLine;
  if (inputLine == 0 || c.settings.inputPathCut) return {};
  const std::string refused =
      "; a run ends with status 3 (\"ERROR: Cannot open Input File: " +
      Plain(input) + "\")";
  if (input.Empty()) {
    Fail(c, "input", inputLine, "INPUT= names no upload list" + refused);
    return {};
  }
  TextReader list;
  int error = list.Open(input, FileKinds::kRereadable);
  if (error == kNotRereadable) {
    Fail(c, "input", inputLine,
         "upload list " + Shown(input) +
             " is not a regular file, and each listing reads it again from "
             "its start" + refused);
    return {};
  }
  if (error != 0) {
    Fail(c, "input", inputLine,
         "upload list " + Shown(input) + " cannot be opened: " +
             std::strerror(error) + refused);
    return {};
  }
  if (KindOfName(kCreditFileName) == PathKind::kDirectory) {
    Fail(c, "credit-file", 0,
         "a directory has the credit file's name QXLST151.$$$; a run ends "
         "with status 5 (\"ERROR: Cannot write to Temporary File: "
         "QXLST151.$$$\")");
  }
  FileIdentity credit = IdentityOfPath(kCreditFileName);
  if (SameAsAny(credit, {list.identity(), IdentityOfPath(c.configPath)})) {
    Fail(c, "credit-file", 0,
         "the credit file's name QXLST151.$$$ is the upload list or the "
         "configuration; a run ends with status 5 (\"ERROR: Cannot write to "
         "Temporary File: QXLST151.$$$\")");
  }
  FileIdentity identity = list.identity();
  try {
    WalkList(c, list);
  } catch (const IoError& failure) {
    Add(c, "read", std::string(input.View()), 0, Severity::kError,
        "cannot be read: " + std::string(std::strerror(failure.error())) +
            "; a run ends with the I/O report and status " +
            std::to_string(failure.error()));
  }
  return identity;
}

void CheckHiddenAreas(Checker& c) {
  if (!c.listWalked || c.areaNames.empty()) return;
  for (std::size_t i = 0; i < c.firstJob; ++i) {
    const ConfigLine& line = c.lines[i];
    if (!StartsWith(line.text, "HIDE=")) continue;
    Text pattern = Trim(std::string_view(line.text).substr(5));
    if (pattern.Empty()) continue;
    std::size_t hidden = 0;
    for (const std::string& name : c.areaNames) {
      if (MatchesAreaPattern(pattern, name)) ++hidden;
    }
    if (hidden == 0) {
      Warn(c, "hide", line.number,
           "HIDE= pattern " + Shown(pattern) +
               " hides no area of the upload list");
    } else if (hidden == c.areaNames.size()) {
      Warn(c, "hide", line.number,
           "HIDE= pattern " + Shown(pattern) +
               " hides every area; a listing without /ALL lists nothing");
    }
  }
}

void PrintReport(const Findings& findings) {
  std::string out = findings.Report();
  std::string_view rest = out;
  while (!rest.empty()) {
    ssize_t n = write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int RunCheck(std::string_view configPath) {
  SilenceConsole();
  Checker c;
  c.configPath = std::string(configPath);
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
  PrintReport(c.findings);
  if (c.findings.errors() > 0) return 2;
  return c.findings.warnings() > 0 ? 1 : 0;
}
