// What a sysop installs and schedules: the man page against the README, the
// docs' refusals against the run's table, the version, the install rules
// and the recipes in contrib/.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "run/configuration.h"
#include "run/refusals.h"

namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

const std::string kSource = QXLST_SOURCE_DIR;
const std::string kBuild = QXLST_BUILD_DIR;
const std::string kManPage = kBuild + "/qxlst.1";



bool Installed(const std::string& tool) {
  return RunShell(".", "command -v " + tool + " >/dev/null").status == 0;
}

// The lines from `heading` (exact) up to the next line starting with
// `level`, the heading itself left out.
Lines SectionOf(const Lines& lines, const std::string& heading,
                const std::string& level) {
  Lines section;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.rfind(level, 0) == 0) {
      inside = line == heading;
    } else if (inside) {
      section.push_back(line);
    }
  }
  return section;
}

// ---------------------------------------------------------------------------
// Markdown: code spans and tables.

Lines CodeSpans(const std::string& text) {
  Lines spans;
  for (std::size_t open = text.find('`'); open != std::string::npos;) {
    std::size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    if (close > open + 1)
      spans.push_back(text.substr(open + 1, close - open - 1));
    open = text.find('`', close + 1);
  }
  return spans;
}

// The leading run of upper-case letters of text from `from` on.
std::size_t UpperRun(const std::string& text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && text[end] >= 'A' && text[end] <= 'Z') ++end;
  return end - from;
}

// "SYSOP=" of "SYSOP=name", "/ACK" of "/ACK": a key is upper-case letters
// and "=", an option "/" and upper-case letters; "" when text starts with
// neither.
std::string KeyPrefix(const std::string& text) {
  std::size_t letters = UpperRun(text, 0);
  return letters > 0 && letters < text.size() && text[letters] == '='
             ? text.substr(0, letters + 1)
             : "";
}

// "/WORD", or "/WORD=" for an option that takes a path.
std::string OptionPrefix(const std::string& text) {
  std::size_t letters = text.rfind('/', 0) == 0 ? UpperRun(text, 1) : 0;
  if (letters == 0) return "";
  bool takesPath = letters + 1 < text.size() && text[letters + 1] == '=';
  return text.substr(0, letters + 1 + (takesPath ? 1 : 0));
}


std::string Unquoted(const std::string& cell) {
  Lines spans = CodeSpans(cell);
  return spans.size() == 1 && "`" + spans[0] + "`" == cell ? spans[0] : cell;
}

// ---------------------------------------------------------------------------
// roff: a line as the reader sees it, and the tagged paragraphs (.TP).

// Drops the font changes \fB, \f(CW and \f[BI].
std::string WithoutFontChanges(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\f") != 0 || i + 2 >= text.size()) {
      out += text[i];
    } else if (text[i + 2] == '(') {
      i += 4;
    } else if (text[i + 2] == '[') {
      i = text.find(']', i);
      if (i == std::string::npos) break;
    } else {
      i += 2;
    }
  }
  return out;
}

std::string PlainEscapes(const std::string& roff) {
  std::string text = WithoutFontChanges(roff);
  const std::pair<std::string, std::string> kEscapes[] = {
      {"\\-", "-"},   {"\\&", ""},   {"\\%", ""}, {"\\(en", "-"},
      {"\\(bu", "*"}, {"\\e", "\\"}, {"\\ ", " "}};
  for (const auto& [from, to] : kEscapes) {
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

// The words of a macro line, with double quotes grouping blanks.
Lines MacroArguments(const std::string& rest) {
  Lines words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// A text line or a font macro line (.B, .I, .BR, .BI ...) as plain text;
// other requests give nothing.
std::string PlainLine(const std::string& line) {
  if (line.empty() || (line[0] != '.' && line[0] != '\'')) {
    return PlainEscapes(line);
  }
  std::string name = line.substr(1, line.find(' ') - 1);
  if (name.empty() || name.size() > 2 ||
      name.find_first_not_of("BIR") != std::string::npos) {
    return "";
  }
  std::size_t blank = line.find(' ');
  Lines words =
      MacroArguments(blank == std::string::npos ? "" : line.substr(blank + 1));
  std::string joined;
  bool alternating = name.size() == 2;
  for (const std::string& word : words) {
    if (!joined.empty() && !alternating) joined += ' ';
    joined += word;
  }
  return PlainEscapes(joined);
}

struct TaggedParagraph {
  std::string tag;
  std::string body;  // its lines joined by blanks
};

std::vector<TaggedParagraph> TaggedParagraphs(const Lines& section) {
  std::vector<TaggedParagraph> paragraphs;
  bool tagDue = false, inBody = false;
  for (const std::string& line : section) {
    if (line.rfind(".\\\"", 0) == 0) continue;
    if (line == ".TP" || line.rfind(".TP ", 0) == 0) {
      tagDue = true;
      inBody = false;
    } else if (tagDue) {
      paragraphs.push_back({PlainLine(line), ""});
      tagDue = false;
      inBody = true;
    } else if (inBody && line.rfind(".", 0) == 0 && PlainLine(line).empty() &&
               line != ".br") {
      inBody = false;  // .PP, .RS, .RE, .IP, .EX ... end the paragraph
    } else if (inBody) {
      paragraphs.back().body += " " + PlainLine(line);
    }
  }
  return paragraphs;
}

Lines ManSection(const std::string& name) {
  return SectionOf(SplitLines(ReadFile(kManPage)), ".SH " + name, ".SH ");
}

// ---------------------------------------------------------------------------

TEST(ManPage, RendersWithoutWarnings) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  ASSERT_TRUE(FileExists(kManPage)) << kManPage;
  bool groff = Installed("groff"), mandoc = Installed("mandoc");
  if (!groff && !mandoc) {
    GTEST_SKIP() << "neither groff nor mandoc is installed (Debian: "
                    "groff-base): the man page was not rendered";
  }
  if (groff) {
    RunResult result =
        RunShell(".", "groff -man -Tutf8 -ww -z " + ShellQuote(kManPage) + " 2>&1");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "") << "groff";
  }
  if (mandoc) {
    RunResult result =
        RunShell(".", "mandoc -T lint " + ShellQuote(kManPage) + " 2>&1");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "") << "mandoc";
  }
}

// The README's keys, options and exit statuses: the rows of its Key and
// Option tables under ## Configuration (its "### Options of a FILE= line"
// included), the keys and options that section names in code spans, and
// the rows of the Status table under ## Exit statuses.
struct ReadmeVocabulary {
  Names keys, options;
  std::vector<Lines> statusRows;  // each its status and its meaning
};

void ReadReadmeVocabulary(ReadmeVocabulary& readme) {
  Lines lines = SplitLines(ReadFile(kSource + "/README.md"));
  Lines configuration = SectionOf(lines, "## Configuration", "## ");
  for (const Lines& row : MarkdownTableRows(configuration, "Key")) {
    readme.keys.insert(Unquoted(row[0]));
  }
  for (const Lines& row : MarkdownTableRows(configuration, "Option")) {
    readme.options.insert(OptionPrefix(Unquoted(row[0])));
  }
  ASSERT_FALSE(readme.keys.empty()) << "no Key table under ## Configuration";
  ASSERT_FALSE(readme.options.empty()) << "no Option table";
  // Keys and options named in the prose (FILE=) count too.
  for (const std::string& line : configuration) {
    for (const std::string& span : CodeSpans(line)) {
      if (KeyPrefix(span) == span) readme.keys.insert(span);
      if (OptionPrefix(span) == span) readme.options.insert(span);
    }
  }
  readme.statusRows =
      MarkdownTableRows(SectionOf(lines, "## Exit statuses", "## "), "Status");
  ASSERT_GE(readme.statusRows.size(), 2u)
      << "no Status table under ## Exit statuses";
  for (const Lines& row : readme.statusRows) ASSERT_EQ(row.size(), 2u);
}

// Every key, option and exit status of the README has its own tagged
// paragraph in the man page, and the page has none the README lacks.
TEST(ManPage, MatchesTheReadmesKeysOptionsAndExitStatuses) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  ReadmeVocabulary readme;
  ASSERT_NO_FATAL_FAILURE(ReadReadmeVocabulary(readme));

  Names manKeys, manOptions;
  for (const TaggedParagraph& p :
       TaggedParagraphs(ManSection("CONFIGURATION"))) {
    if (!KeyPrefix(p.tag).empty()) manKeys.insert(KeyPrefix(p.tag));
    if (!OptionPrefix(p.tag).empty()) manOptions.insert(OptionPrefix(p.tag));
  }
  EXPECT_EQ(manKeys, readme.keys);
  EXPECT_EQ(manOptions, readme.options);

  std::map<std::string, std::string> manStatuses;
  for (const TaggedParagraph& p :
       TaggedParagraphs(ManSection("\"EXIT STATUS\""))) {
    manStatuses[p.tag] += p.body;
  }
  Names readmeStatuses, manStatusNames;
  for (const auto& entry : manStatuses) manStatusNames.insert(entry.first);
  for (const Lines& row : readme.statusRows) {
    readmeStatuses.insert(row[0]);
    for (const std::string& message : CodeSpans(row[1])) {
      EXPECT_NE(manStatuses[row[0]].find(message), std::string::npos)
          << "status " << row[0] << " lacks \"" << message << "\"";
    }
  }
  EXPECT_EQ(manStatusNames, readmeStatuses);
}

// --help's entries, part by part: the keys of its configuration part, the
// options of its FILE= part and the statuses of its exit-status part (a
// number two blanks in, or "any other"), with that part's text.
struct HelpVocabulary {
  Names keys, options, statuses;
  std::string statusText;
};

HelpVocabulary HelpEntries(const std::string& help) {
  HelpVocabulary vocabulary;
  enum { kNone, kKeys, kOptions, kStatuses } part = kNone;
  for (const std::string& line : SplitLines(help)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      if (line.rfind("Configuration", 0) == 0) {
        part = kKeys;
      } else if (line.rfind("Options of a FILE= line", 0) == 0) {
        part = kOptions;
      } else if (line.rfind("Exit statuses", 0) == 0) {
        part = kStatuses;
      } else if (!(part == kOptions && line.rfind("and ", 0) == 0)) {
        part = kNone;
      }
      continue;
    }
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') {
      if (part == kStatuses) vocabulary.statusText += line + "\n";
      continue;  // a help text's further lines
    }
    std::string term = line.substr(2, line.find(' ', 2) - 2);
    if (part == kKeys && !KeyPrefix(term).empty()) {
      vocabulary.keys.insert(KeyPrefix(term));
    } else if (part == kOptions && !OptionPrefix(term).empty()) {
      vocabulary.options.insert(OptionPrefix(term));
    } else if (part == kStatuses) {
      vocabulary.statusText += line + "\n";
      if (term.find_first_not_of("0123456789") == std::string::npos) {
        vocabulary.statuses.insert(term);
      } else if (line.rfind("  any other", 0) == 0) {
        vocabulary.statuses.insert("other");
      }
    }
  }
  return vocabulary;
}

// --help names every key, option and exit status of the README, and none
// that the README lacks. A status that --help gives no number of is a death
// by a signal: --help names each signal that the README's row names.
TEST(Help, MatchesTheReadmesKeysOptionsAndExitStatuses) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  ReadmeVocabulary readme;
  ASSERT_NO_FATAL_FAILURE(ReadReadmeVocabulary(readme));
  RunResult result = RunQxlst(".", {"--help"});
  ASSERT_EQ(result.status, 0);
  HelpVocabulary help = HelpEntries(result.output);
  EXPECT_EQ(help.keys, readme.keys);
  EXPECT_EQ(help.options, readme.options);

  Names readmeStatuses;
  for (const Lines& row : readme.statusRows) {
    std::istringstream names(row[0]);
    Names numbers;
    for (std::string name; std::getline(names, name, ',');) {
      name = TrimBlanks(name);
      readmeStatuses.insert(name);
      if (help.statuses.count(name) == 0) numbers.insert(name);
    }
    if (numbers.empty()) continue;
    // Not in --help by number: 128 and a signal's number, by its name.
    Names signals;
    for (std::size_t at = row[1].find("SIG"); at != std::string::npos;
         at = row[1].find("SIG", at + 3)) {
      signals.insert(row[1].substr(at, 3 + UpperRun(row[1], at + 3)));
    }
    EXPECT_FALSE(signals.empty())
        << "--help lacks status " << row[0] << ", which is no signal's";
    for (const std::string& number : numbers) {
      EXPECT_TRUE(number.find_first_not_of("0123456789") == std::string::npos &&
                  std::stoi(number) > 128)
          << "--help lacks status " << number;
    }
    for (const std::string& signal : signals) {
      EXPECT_NE(help.statusText.find(signal), std::string::npos)
          << "--help's exit statuses do not name " << signal << " (status "
          << row[0] << ")";
    }
  }
  for (const std::string& status : help.statuses) {
    EXPECT_EQ(readmeStatuses.count(status), 1u)
        << "--help's status " << status << " is not in the README";
  }
}

// ---------------------------------------------------------------------------
// The refusals' messages, which the docs copy by hand from the run's table.

// A refusal as the run gives it.
struct TableRefusal {
  int status;
  std::string message;  // without its path, for one that names a path
  bool namesPath;
  bool ofJob;  // said of a job the run reaches (kJobNotPossible)
};

// Every refusal of the table, and each that a job can meet: every option
// word alone and beside each other word (a word with a value once with a
// letter, once with "#", which no value's form takes), under a header that
// gives no key, one that gives them all, and one that gives them all with
// each in turn unusable.
std::vector<TableRefusal> TableRefusals() {
  std::vector<TableRefusal> table;
  for (Refusal refusal : kEveryRefusal) {
    if (refusal == Refusal::kJobNotPossible) continue;  // its reasons below
    const RunFailure bare = Refuse(refusal);
    const bool namesPath = Refuse(refusal, "P").message != bare.message;
    table.push_back({bare.status, bare.message, namesPath, false});
  }
  Lines words;
  for (const OptionWord& option : OptionWords()) {
    const std::string word(option.word);
    if (word.back() == '=') {
      words.push_back(word + "A");
      words.push_back(word + "#");
      words.push_back(word + ",");  // an empty pattern of a list
    } else {
      words.push_back(word);
    }
  }
  std::vector<Settings> headers(2);
  headers[1].keysGiven = ~0u;
  for (const HeaderKey& key : HeaderKeys()) {
    // A key whose value does not count is not given.
    headers.push_back(headers[1]);
    headers.back().keysUnusable = 1u << static_cast<int>(key.id);
    headers.back().keysGiven &= ~headers.back().keysUnusable;
  }
  for (const Settings& header : headers) {
    for (const std::string& first : words) {
      for (const std::string& second : words) {
        std::optional<RunFailure> refused =
            RefusalOfJob(DecodeJob("FILE=X " + first + " " + second), header);
        if (!refused || std::any_of(table.begin(), table.end(),
                                    [&](const TableRefusal& known) {
                                      return known.message == refused->message;
                                    })) {
          continue;
        }
        table.push_back({refused->status, refused->message, false, true});
      }
    }
  }
  return table;
}

// A refusal's message as a doc quotes it, and the status the doc gives it
// there.
struct QuotedRefusal {
  std::string status;
  std::string quote;
};

// The status that text gives last ("status 2"), or status if none.
std::string LastStatusIn(const std::string& text, std::string status) {
  for (std::size_t at = text.find("status "); at != std::string::npos;
       at = text.find("status ", at + 1)) {
    const std::size_t digits = at + 7;
    const std::size_t end = text.find_first_not_of("0123456789", digits);
    if (end != digits) status = text.substr(digits, end - digits);
  }
  return status;
}

// The messages that Markdown text quotes, in code spans or double quotes,
// each with the status last given before it.
void QuotesOfText(const std::string& text, std::string& status,
                  std::vector<QuotedRefusal>& quotes) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t span = text.find("`ERROR", from);
    const std::size_t quoted = text.find("\"ERROR", from);
    const std::size_t open = std::min(span, quoted);
    if (open == std::string::npos) break;
    const std::size_t close = text.find(text[open], open + 1);
    if (close == std::string::npos) break;
    status = LastStatusIn(text.substr(from, open - from), status);
    quotes.push_back({status, text.substr(open + 1, close - open - 1)});
    from = close + 1;
  }
  status = LastStatusIn(text.substr(from), status);
}

// A Markdown part's quoted messages: a table row's under its first cell's
// status, a paragraph's (its lines joined, as a quote may run over a line
// end) under the status the text gave last.
std::vector<QuotedRefusal> MarkdownQuotes(const Lines& part) {
  std::vector<QuotedRefusal> quotes;
  std::string status, paragraph;
  auto endParagraph = [&] {
    QuotesOfText(paragraph, status, quotes);
    paragraph.clear();
  };
  for (const std::string& line : part) {
    if (line.rfind("|", 0) == 0) {
      endParagraph();
      const std::size_t cellEnd = line.find('|', 1);
      status = TrimBlanks(line.substr(1, cellEnd - 1));
      QuotesOfText(line.substr(cellEnd), status, quotes);
    } else if (TrimBlanks(line).empty()) {
      endParagraph();
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + TrimBlanks(line);
    }
  }
  endParagraph();
  return quotes;
}

// A man page part's messages, the bold words of a font macro line (all of
// .B's, the first of .BI's and .BR's), each under the tag of its .TP
// paragraph when that is a status, or the status the text gave last.
std::vector<QuotedRefusal> RoffQuotes(const Lines& part) {
  std::vector<QuotedRefusal> quotes;
  std::string status;
  bool tagDue = false;
  for (const std::string& line : part) {
    if (line == ".TP" || line.rfind(".TP ", 0) == 0) {
      tagDue = true;
      continue;
    }
    if (tagDue) {
      const std::string tag = PlainLine(line);
      const bool number = !tag.empty() && tag.find_first_not_of("0123456789") ==
                                              std::string::npos;
      status = number ? tag : "";
      tagDue = false;
      continue;
    }
    const std::size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    if (blank == std::string::npos ||
        (name != ".B" && name != ".BI" && name != ".BR")) {
      status = LastStatusIn(PlainLine(line), status);
      continue;
    }
    const Lines words = MacroArguments(line.substr(blank + 1));
    if (words.empty()) continue;
    const std::string bold =
        name == ".B" ? PlainLine(line) : PlainEscapes(words[0]);
    if (bold.rfind("ERROR", 0) == 0) quotes.push_back({status, bold});
  }
  return quotes;
}

// The table's refusal that quote copies: its message whole, or the message
// of one that names a path, followed by a path or a placeholder (PATH) or
// by nothing.
const TableRefusal* RefusalQuoted(const std::vector<TableRefusal>& table,
                                  const std::string& quote) {
  for (const TableRefusal& refusal : table) {
    if (quote == refusal.message) return &refusal;
    if (refusal.namesPath && quote.rfind(refusal.message, 0) == 0 &&
        quote.find(' ', refusal.message.size()) == std::string::npos) {
      return &refusal;
    }
  }
  return nullptr;
}

// Which of the table's refusals a part of a doc lists, all of them there.
enum class Lists { kNone, kEvery, kAllButJobs, kJobsNaming };

struct RefusalCopy {
  const char* file;     // in the source folder
  const char* heading;  // the part under it, up to the next of its level;
                        // "" for the whole file
  const char* level;
  Lists lists;
  Lines naming = {};  // kJobsNaming: a job's refusal naming one of these
};

TEST(Docs, QuoteEachRefusalAsTheRunsTableGivesIt) {
  const std::vector<TableRefusal> table = TableRefusals();
  ASSERT_GE(std::count_if(table.begin(), table.end(),
                          [](const TableRefusal& r) { return r.ofJob; }),
            2)
      << "no job is refused";
  const RefusalCopy kCopies[] = {
      {"README.md", "## Exit statuses", "## ", Lists::kAllButJobs},
      {"doc/usage.md", "## Exit statuses", "## ", Lists::kEvery},
      {"doc/web-files.md", "", "", Lists::kJobsNaming,
       {"/HTML", "/JSON", "/ATOM"}},
      {"doc/echomail.md", "", "", Lists::kJobsNaming, {"/PKT="}},
      {"doc/behaviour.md", "", "", Lists::kNone},
      {"doc/checking.md", "", "", Lists::kNone},
      {"doc/qxlst.1.in", ".SH \"EXIT STATUS\"", ".SH ", Lists::kEvery},
      {"doc/qxlst.1.in", ".SH \"ECHOMAIL ANNOUNCEMENTS\"", ".SH ",
       Lists::kJobsNaming, {"/PKT="}},
  };
  for (const RefusalCopy& copy : kCopies) {
    SCOPED_TRACE(std::string(copy.file) + " " + copy.heading);
    const Lines lines = SplitLines(ReadFile(kSource + "/" + copy.file));
    const Lines part = *copy.heading == '\0'
                           ? lines
                           : SectionOf(lines, copy.heading, copy.level);
    const bool roff = std::string(copy.file).ends_with(".in");
    const std::vector<QuotedRefusal> quotes =
        roff ? RoffQuotes(part) : MarkdownQuotes(part);
    ASSERT_FALSE(quotes.empty()) << "quotes no refusal";

    std::vector<const TableRefusal*> quoted;
    for (const QuotedRefusal& q : quotes) {
      const TableRefusal* refusal = RefusalQuoted(table, q.quote);
      if (!refusal) {
        ADD_FAILURE() << "\"" << q.quote
                      << "\" is no refusal of the run's table";
        continue;
      }
      EXPECT_EQ(q.status, std::to_string(refusal->status)) << q.quote;
      quoted.push_back(refusal);
    }
    for (const TableRefusal& refusal : table) {
      bool listed = false;
      switch (copy.lists) {
        case Lists::kNone:
          break;
        case Lists::kEvery:
          listed = true;
          break;
        case Lists::kAllButJobs:
          listed = !refusal.ofJob;
          break;
        case Lists::kJobsNaming:
          listed = refusal.ofJob &&
                   std::any_of(copy.naming.begin(), copy.naming.end(),
                               [&](const std::string& word) {
                                 return refusal.message.find(word) !=
                                        std::string::npos;
                               });
          break;
      }
      if (!listed) continue;
      const bool there =
          std::find(quoted.begin(), quoted.end(), &refusal) != quoted.end();
      EXPECT_TRUE(there) << "lacks the refusal \"" << refusal.message
                         << "\" (status " << refusal.status << ")";
    }
  }
}

TEST(Version, BinaryManPageAndChangelogCarryTheProjectVersion) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  const std::string version = QXLST_VERSION;
  RunResult result = RunQxlst(".", {"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "qxlst " + version + "\n");

  Lines changelog = SplitLines(ReadFile(kSource + "/CHANGELOG.md"));
  // The newest entry's heading, "### X.Y.Z (YYYY-MM-DD)".
  auto entry = std::find_if(
      changelog.begin(), changelog.end(),
      [](const std::string& line) { return line.rfind("### ", 0) == 0; });
  ASSERT_NE(entry, changelog.end()) << "no entry in CHANGELOG.md";
  std::size_t open = entry->find(" (");
  ASSERT_NE(open, std::string::npos) << *entry;
  std::string newestVersion = entry->substr(4, open - 4);
  std::string newestDate = entry->substr(open + 2);
  ASSERT_TRUE(newestDate.size() == 11 && newestDate.back() == ')') << *entry;
  newestDate.pop_back();
  EXPECT_EQ(newestVersion, version) << "the newest changelog entry";

  Lines page = SplitLines(ReadFile(kManPage));
  auto th = std::find_if(page.begin(), page.end(), [](const std::string& line) {
    return line.rfind(".TH ", 0) == 0;
  });
  ASSERT_NE(th, page.end());
  Lines title = MacroArguments(th->substr(4));
  ASSERT_EQ(title.size(), 5u) << *th;
  EXPECT_EQ(title[2], newestDate) << "the man page's date";
  EXPECT_EQ(title[3], "qxlst " + version);
}

// CHANGELOG.md is the one history, in the form that cmake/Install.cmake and
// cmake/Package.cmake read: entries "### X.Y.Z (YYYY-MM-DD)", newest first,
// each of "- " items whose further lines are indented by two blanks (any
// other line would be lost from the Debian changelog), no "## " heading
// (which would end it there); the README keeps no entries of its own.
TEST(Changelog, EntriesAreNewestFirstInTheFormThePackageReads) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  Lines changelog = SplitLines(ReadFile(kSource + "/CHANGELOG.md"));
  ASSERT_FALSE(changelog.empty());
  EXPECT_EQ(changelog[0], "# Changelog");
  auto entryHeading = [](const std::string& line, std::vector<int>& version,
                         std::string& date) {
    // "### " digits "." digits "." digits " (" YYYY-MM-DD ")"
    if (line.rfind("### ", 0) != 0 || line.size() < 4 || line.back() != ')')
      return false;
    std::size_t open = line.find(" (", 4);
    if (open == std::string::npos) return false;
    date = line.substr(open + 2, line.size() - open - 3);
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' ||
        date.find_first_not_of("0123456789-") != std::string::npos)
      return false;
    version.clear();
    std::istringstream parts(line.substr(4, open - 4));
    for (std::string part; std::getline(parts, part, '.');) {
      if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
        return false;
      version.push_back(std::stoi(part));
    }
    return version.size() == 3;
  };
  std::vector<int> previousVersion;
  std::string previousDate;
  int entries = 0, items = 0;
  bool inItem = false;
  for (std::size_t i = 1; i < changelog.size(); ++i) {
    const std::string& line = changelog[i];
    SCOPED_TRACE("CHANGELOG.md line " + std::to_string(i + 1) + ": " + line);
    EXPECT_NE(line.rfind("## ", 0), 0u) << "a ## heading ends the changelog";
    std::vector<int> version;
    std::string date;
    if (line.rfind("### ", 0) == 0) {
      ASSERT_TRUE(entryHeading(line, version, date));
      if (entries > 0) {
        EXPECT_GT(items, 0) << "the entry above has no item";
        EXPECT_LT(version, previousVersion) << "not newest first";
        EXPECT_LE(date, previousDate) << "not newest first";
      }
      previousVersion = version;
      previousDate = date;
      ++entries;
      items = 0;
      inItem = false;
    } else if (entries == 0 || line.empty()) {
      inItem = inItem && !line.empty();
    } else if (line.rfind("- ", 0) == 0) {
      ++items;
      inItem = true;
    } else {
      EXPECT_TRUE(inItem && line.rfind("  ", 0) == 0 && line[2] != ' ')
          << "neither an item nor an item's further line";
    }
  }
  EXPECT_GT(entries, 1);
  EXPECT_GT(items, 0) << "the last entry has no item";

  std::vector<int> version;
  std::string date;
  for (const std::string& line : SplitLines(ReadFile(kSource + "/README.md"))) {
    EXPECT_FALSE(entryHeading(line, version, date))
        << "the README holds a changelog entry: " << line;
  }
}

// The regular files under dir, as paths relative to it, sorted.
Names FilesUnder(const std::string& dir, const std::string& prefix = "") {
  Names files;
  for (const std::string& name : ListDir(dir + "/" + prefix)) {
    std::string relative = prefix.empty() ? name : prefix + "/" + name;
    struct stat st;
    if (lstat((dir + "/" + relative).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Names below = FilesUnder(dir, relative);
      files.insert(below.begin(), below.end());
    } else {
      files.insert(relative);
    }
  }
  return files;
}

TEST(Install, PutsExactlyTheListedFilesUnderThePrefix) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  ScratchDir dir;
  RunResult result =
      RunShell(dir.path(), "DESTDIR=" + ShellQuote(dir / "stage") + " " +
                               ShellQuote(QXLST_CMAKE) + " --install " +
                               ShellQuote(kBuild) + " --prefix /usr/local 2>&1");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string root = dir / "stage/usr/local";
  const std::string doc = "share/doc/qxlst/";
  EXPECT_EQ(FilesUnder(dir / "stage"),
            Names({"usr/local/bin/qxlst", "usr/local/" + doc + "CHANGELOG.md",
                   "usr/local/" + doc + "LICENSE",
                   "usr/local/" + doc + "README.md",
                   "usr/local/" + doc + "doc/README.md",
                   "usr/local/" + doc + "doc/behaviour.md",
                   "usr/local/" + doc + "doc/checking.md",
                   "usr/local/" + doc + "doc/development.md",
                   "usr/local/" + doc + "doc/echomail.md",
                   "usr/local/" + doc + "doc/listing.png",
                   "usr/local/" + doc + "doc/performance.md",
                   "usr/local/" + doc + "doc/reliability.md",
                   "usr/local/" + doc + "doc/usage.md",
                   "usr/local/" + doc + "doc/web-files.md",
                   "usr/local/" + doc + "doc/windows.md",
                   "usr/local/" + doc + "examples/FOOTER.ANS",
                   "usr/local/" + doc + "qxlst-listing.schema.json",
                   "usr/local/" + doc + "examples/HEADER.ANS",
                   "usr/local/" + doc + "examples/QXLST.CFG",
                   "usr/local/" + doc + "examples/UPLOADS.LST",
                   "usr/local/" + doc + "examples/qxlst.cron",
                   "usr/local/" + doc + "examples/qxlst.service",
                   "usr/local/" + doc + "examples/qxlst.timer",
                   "usr/local/share/man/man1/qxlst.1"}));
  const std::pair<std::string, std::string> kCopies[] = {
      {doc + "LICENSE", kSource + "/LICENSE"},
      {doc + "README.md", kSource + "/README.md"},
      {doc + "CHANGELOG.md", kSource + "/CHANGELOG.md"},
      {doc + "doc/listing.png", kSource + "/doc/listing.png"},
      {doc + "doc/usage.md", kSource + "/doc/usage.md"},
      {doc + "qxlst-listing.schema.json",
       kSource + "/doc/qxlst-listing.schema.json"},
      {doc + "examples/HEADER.ANS", kSource + "/examples/HEADER.ANS"},
      {doc + "examples/FOOTER.ANS", kSource + "/examples/FOOTER.ANS"},
      {doc + "examples/QXLST.CFG", kSource + "/examples/QXLST.CFG"},
      {doc + "examples/UPLOADS.LST", kSource + "/examples/UPLOADS.LST"},
      {doc + "examples/qxlst.cron", kSource + "/contrib/qxlst.cron"},
      {doc + "examples/qxlst.service", kSource + "/contrib/qxlst.service"},
      {doc + "examples/qxlst.timer", kSource + "/contrib/qxlst.timer"},
      {"share/man/man1/qxlst.1", kManPage}};
  for (const auto& [installed, original] : kCopies) {
    EXPECT_TRUE(ReadFile(root + "/" + installed) == ReadFile(original))
        << installed;
  }
  RunResult version =
      RunShell(dir.path(), ShellQuote(root + "/bin/qxlst") + " --version");
  EXPECT_EQ(version.output, std::string("qxlst ") + QXLST_VERSION + "\n");
}

// ---------------------------------------------------------------------------
// contrib/: the crontab line and the systemd units.

Lines ScheduleLines(const std::string& path) {
  Lines lines;
  for (const std::string& line : SplitLines(ReadFile(path))) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

void PutExampleBoard(const std::string& board) {
  mkdir(board.c_str(), 0755);
  for (const char* name :
       {"QXLST.CFG", "UPLOADS.LST", "HEADER.ANS", "FOOTER.ANS"}) {
    WriteFile(board + "/" + name, ReadFile(kSource + "/examples/" + name));
  }
}

// A crontab line: its five time fields, then the command (the rest of the
// line after the blanks that follow the fifth field).
struct CronLine {
  Lines fields;
  std::string command;
};

CronLine SplitCronLine(const std::string& line) {
  CronLine cron;
  std::size_t at = 0;
  while (cron.fields.size() < 5) {
    std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string::npos) return cron;
    at = line.find_first_of(" \t", start);
    cron.fields.push_back(line.substr(start, at - start));
    if (at == std::string::npos) return cron;
  }
  std::size_t start = line.find_first_not_of(" \t", at);
  if (start != std::string::npos) cron.command = line.substr(start);
  return cron;
}

// Up to two digits, from low to high.
bool CronNumber(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  int value = std::stoi(text);
  return value >= low && value <= high;
}

// A time field that every cron takes: a comma-separated list of numbers,
// ranges A-B and "*", a range or "*" perhaps with a /STEP; or, for the
// month and the day of the week, one name alone (Debian's cron allows no
// names in lists or ranges).
bool CronField(const std::string& field, int low, int high,
               const Names& names = {}) {
  std::string lower = field;
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (names.count(lower) != 0) return true;
  if (field.empty() || field.front() == ',' || field.back() == ',') {
    return false;
  }
  std::istringstream items(field);
  for (std::string item; std::getline(items, item, ',');) {
    std::size_t slash = item.find('/');
    std::string range = item.substr(0, slash);
    std::size_t dash = range.find('-');
    std::string first = range.substr(0, dash);
    std::string last =
        dash == std::string::npos ? first : range.substr(dash + 1);
    bool valid = range == "*" ||
                 (CronNumber(first, low, high) && CronNumber(last, low, high) &&
                  std::stoi(first) <= std::stoi(last));
    if (slash != std::string::npos) {
      valid = valid && (range == "*" || dash != std::string::npos) &&
              CronNumber(item.substr(slash + 1), 1, high);
    }
    if (!valid) return false;
  }
  return true;
}

TEST(Schedule, CrontabFileHoldsOneValidCronLine) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  const std::string text = ReadFile(kSource + "/contrib/qxlst.cron");
  // cron drops a last line that lacks its line end.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  Lines lines = ScheduleLines(kSource + "/contrib/qxlst.cron");
  ASSERT_EQ(lines.size(), 1u);
  CronLine cron = SplitCronLine(lines[0]);
  ASSERT_EQ(cron.fields.size(), 5u) << lines[0];
  const Names kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                         "jul", "aug", "sep", "oct", "nov", "dec"};
  const Names kDays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  EXPECT_TRUE(CronField(cron.fields[0], 0, 59)) << "minute " << cron.fields[0];
  EXPECT_TRUE(CronField(cron.fields[1], 0, 23)) << "hour " << cron.fields[1];
  EXPECT_TRUE(CronField(cron.fields[2], 1, 31)) << "day " << cron.fields[2];
  EXPECT_TRUE(CronField(cron.fields[3], 1, 12, kMonths))
      << "month " << cron.fields[3];
  EXPECT_TRUE(CronField(cron.fields[4], 0, 7, kDays))
      << "day of week " << cron.fields[4];
  EXPECT_FALSE(cron.command.empty()) << lines[0];
  // cron turns an unescaped % into a line end, the rest into standard input.
  for (std::size_t at = cron.command.find('%'); at != std::string::npos;
       at = cron.command.find('%', at + 1)) {
    EXPECT_TRUE(at > 0 && cron.command[at - 1] == '\\')
        << "unescaped % in the command: " << cron.command;
  }
  // So that the checks above do reject what cron would.
  EXPECT_FALSE(CronField("60", 0, 59));
  EXPECT_FALSE(CronField("5/10", 0, 59));
  EXPECT_FALSE(CronField("jan-mar", 1, 12, kMonths));
  EXPECT_TRUE(CronField("1-5,*/15", 0, 59));
}

TEST(Schedule, CrontabLineLogsInTheBoardAndMailsOnlyFailures) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  Lines lines = ScheduleLines(kSource + "/contrib/qxlst.cron");
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  std::string readme = ReadFile(kSource + "/README.md");
  EXPECT_NE(readme.find("\n    " + line + "\n"), std::string::npos)
      << "the README does not show the crontab line";
  std::string examples;
  for (const std::string& l : ManSection("EXAMPLES"))
    examples += PlainLine(l) + "\n";
  EXPECT_NE(examples.find("\n" + line + "\n"), std::string::npos)
      << "the man page does not show the crontab line";

  // Five time fields, then "cd BOARD && qxlst ...".
  std::string command = SplitCronLine(line).command;
  std::size_t and_ = command.find(" && qxlst ");
  ASSERT_TRUE(command.rfind("cd ", 0) == 0 && and_ != std::string::npos)
      << "the line does not change to the board's directory first: " << line;
  ScratchDir dir;
  const std::string board = dir / "board";
  PutExampleBoard(board);
  command = "cd " + ShellQuote(board) + " && " + ShellQuote(QXLST_BINARY) +
            command.substr(and_ + std::string(" && qxlst").size());

  // cron mails whatever the command prints: nothing after a normal run.
  RunResult normal = RunShell(dir.path(), command);
  EXPECT_EQ(normal.status, 0);
  EXPECT_EQ(normal.output, "");
  EXPECT_EQ(LastLine(ReadFile(board + "/qxlst.log")), "Returning to OS");
  EXPECT_TRUE(FileExists(board + "/NEWFILES.TXT"));

  unlink((board + "/UPLOADS.LST").c_str());
  RunResult failed = RunShell(dir.path(), command);
  EXPECT_EQ(failed.output, ReadFile(board + "/qxlst.log"));
  EXPECT_EQ(LastLine(failed.output),
            "ERROR: Cannot open Input File: UPLOADS.LST");
}

// The value of a unit's only `key` line ("" when it has none or more).
std::string UnitValue(const Lines& lines, const std::string& key) {
  std::string found;
  int count = 0;
  for (const std::string& l : lines) {
    if (l.rfind(key + "=", 0) == 0) {
      found = l.substr(key.size() + 1);
      ++count;
    }
  }
  return count == 1 ? found : "";
}

// The words of all of a unit's `key` lines, as systemd adds them up for a
// list such as ReadWritePaths=: an empty assignment empties the list.
Lines UnitWords(const Lines& lines, const std::string& key) {
  Lines words;
  for (const std::string& l : lines) {
    if (l.rfind(key + "=", 0) != 0) continue;
    if (l.size() == key.size() + 1) words.clear();
    std::istringstream in(l.substr(key.size() + 1));
    for (std::string word; in >> word;) words.push_back(word);
  }
  return words;
}

// An absolute path without ".", ".." and doubled or trailing slashes.
std::string NormalPath(const std::string& path) {
  Lines parts;
  std::istringstream in(path);
  for (std::string part; std::getline(in, part, '/');) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

TEST(Schedule, SystemdUnitsRunTheConfigurationInTheBoardEveryDay) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  Lines serviceLines = ScheduleLines(kSource + "/contrib/qxlst.service");
  EXPECT_EQ(UnitValue(serviceLines, "Type"), "oneshot");
  std::string execStart = UnitValue(serviceLines, "ExecStart");
  EXPECT_TRUE(execStart.rfind("/usr/bin/qxlst ", 0) == 0 &&
              execStart.size() > std::string("/usr/bin/qxlst ").size() &&
              execStart.find(' ', 15) == std::string::npos)
      << "ExecStart=/usr/bin/qxlst with the configuration: " << execStart;
  EXPECT_EQ(UnitValue(serviceLines, "WorkingDirectory").rfind("/", 0), 0u);
  Lines timerLines = ScheduleLines(kSource + "/contrib/qxlst.timer");
  EXPECT_NE(UnitValue(timerLines, "OnCalendar"), "");
  EXPECT_EQ(UnitValue(timerLines, "WantedBy"), "timers.target");
}

// The sandbox leaves the run what it needs: the folders it writes, /tmp
// as others see it, and /proc/sys's boot id.
TEST(Schedule, SystemdServiceMayWriteTheBoardAndTheListingsFolders) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  Lines serviceLines = ScheduleLines(kSource + "/contrib/qxlst.service");
  EXPECT_EQ(UnitValue(serviceLines, "ProtectSystem"), "strict");
  Lines writable = UnitWords(serviceLines, "ReadWritePaths");
  for (std::string& path : writable) {
    // "-" and "+" before a path are systemd's, not the path's.
    if (path[0] == '-' || path[0] == '+') path.erase(0, 1);
    path = NormalPath(path);
  }
  auto mayWrite = [&](const std::string& path) {
    return std::any_of(
        writable.begin(), writable.end(), [&](const std::string& dir) {
          return path == dir || dir == "/" || path.rfind(dir + "/", 0) == 0;
        });
  };
  // The credit file and the lock file are made in the working directory.
  const std::string board = UnitValue(serviceLines, "WorkingDirectory");
  ASSERT_EQ(board.rfind("/", 0), 0u) << board;
  EXPECT_TRUE(mayWrite(NormalPath(board)))
      << "ReadWritePaths= lacks WorkingDirectory=" << board;
  // The bundled board, put there, writes each listing in its folder.
  int jobs = 0;
  for (const std::string& line :
       SplitLines(ReadFile(kSource + "/examples/QXLST.CFG"))) {
    if (line.rfind("FILE=", 0) != 0) continue;
    ++jobs;
    std::string path = line.substr(5, line.find_first_of(" \r", 5) - 5);
    std::string folder = path.rfind('/') == std::string::npos
                             ? "."
                             : path.substr(0, path.rfind('/'));
    EXPECT_TRUE(mayWrite(
        NormalPath(folder.rfind("/", 0) == 0 ? folder : board + "/" + folder)))
        << "ReadWritePaths= lacks the folder of " << line;
  }
  EXPECT_GT(jobs, 0) << "no FILE= line in examples/QXLST.CFG";
  EXPECT_EQ(UnitWords(serviceLines, "PrivateTmp"), Lines{})
      << "a listing in /tmp would be out of others' sight";
  EXPECT_EQ(UnitWords(serviceLines, "ProcSubset"), Lines{})
      << "ProcSubset=pid hides /proc/sys/kernel/random/boot_id";
  const std::string user = UnitValue(serviceLines, "User");
  EXPECT_TRUE(user != "" && user != "root") << "the board's account: " << user;
}

// systemd-analyze judges the shipped units. Where it is missing those
// tests are skipped, unless QXLST_REQUIRE_SYSTEMD_ANALYZE=1 (as on CI).
#define REQUIRE_SYSTEMD_ANALYZE()                                        \
  do {                                                                   \
    if (Installed("systemd-analyze")) break;                             \
    const char* required = std::getenv("QXLST_REQUIRE_SYSTEMD_ANALYZE"); \
    if (required != nullptr && std::string(required) == "1") {           \
      FAIL() << "systemd-analyze is not installed, and "                 \
                "QXLST_REQUIRE_SYSTEMD_ANALYZE=1";                       \
    }                                                                    \
    GTEST_SKIP() << "systemd-analyze is not installed (Debian package "  \
                    "systemd): the units were not checked";              \
  } while (false)

// The shipped units as installed in a root of their own: the program at
// ExecStart='s path, and the units a service and a timer depend on
// (sysinit.target, timers.target ...) copied from where this systemd
// keeps them. verify --root= looks there rather than on this machine,
// which need not have qxlst installed nor run systemd.
TEST(Schedule, SystemdUnitsPassSystemdAnalyzeVerify) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  REQUIRE_SYSTEMD_ANALYZE();
  ScratchDir dir;
  const std::string root = dir / "root";
  std::string execStart =
      UnitValue(ScheduleLines(kSource + "/contrib/qxlst.service"), "ExecStart");
  std::string program = execStart.substr(0, execStart.find(' '));
  ASSERT_EQ(program.rfind("/", 0), 0u) << execStart;
  const std::string kSetUp = R"sh(set -e
for d in $(systemd-analyze unit-paths); do
  if [ -f "$d/sysinit.target" ]; then
    mkdir -p "$root$(dirname "$d")"
    cp -a "$d" "$root$d"
    found=1
    break
  fi
done
if [ -z "${found-}" ]; then
  echo "no sysinit.target in: $(systemd-analyze unit-paths | tr '\n' ' ')"
  exit 1
fi
mkdir -p "$root/etc/systemd/system" "$root$(dirname "$program")" man/man1
cp "$binary" "$root$program"
cp "$source/contrib/qxlst.service" "$source/contrib/qxlst.timer" \
  "$root/etc/systemd/system/"
cp "$page" man/man1/
)sh";
  RunResult setUp = RunShell(
      dir.path(), "root=" + ShellQuote(root) + " program=" + ShellQuote(program) +
                      " binary=" + ShellQuote(QXLST_BINARY) +
                      " source=" + ShellQuote(kSource) + " page=" + ShellQuote(kManPage) +
                      "\n" + kSetUp);
  ASSERT_EQ(setUp.status, 0) << setUp.output;
  // verify also looks the Documentation= page up with man: the one built
  // here, when man is there.
  const bool man = Installed("man");
  if (!man) std::cout << "man is not installed: Documentation= not looked up\n";
  std::string verify =
      man ? "MANPATH=" + ShellQuote(dir / "man") + " systemd-analyze verify"
          : "systemd-analyze verify --man=no";
  verify +=
      " --no-pager --root=" + ShellQuote(root) + " qxlst.service qxlst.timer 2>&1";
  RunResult result = RunShell(dir.path(), verify);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "") << "systemd-analyze verify";

  // Without the program the same check fails, so it did look in the root.
  unlink((root + program).c_str());
  RunResult missing = RunShell(dir.path(), verify);
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find(program), std::string::npos) << missing.output;
}

// What `systemd-analyze security` rates the service, from its last line
// "→ Overall exposure level for NAME.service: LEVEL WORD"; -1 when it has
// no such line.
double ExposureLevel(const std::string& output) {
  const std::string kLabel = "Overall exposure level for ";
  std::size_t at = output.find(kLabel);
  if (at == std::string::npos) return -1;
  at = output.find(": ", at);
  if (at == std::string::npos) return -1;
  const char* start = output.c_str() + at + 2;
  char* end = nullptr;
  double level = std::strtod(start, &end);
  return end == start ? -1 : level;
}

TEST(Schedule, SystemdServiceIsRatedAtMostTwoBySystemdAnalyzeSecurity) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  REQUIRE_SYSTEMD_ANALYZE();
  // --threshold= counts in tenths: above 2.0 the status is not 0.
  auto rate = [](const std::string& unit) {
    return RunShell(".",
                    "SYSTEMD_COLORS=0 systemd-analyze security "
                    "--no-pager --offline=yes --threshold=20 " +
                        ShellQuote(unit) + " 2>&1");
  };
  RunResult shipped = rate(kSource + "/contrib/qxlst.service");
  double level = ExposureLevel(shipped.output);
  ASSERT_GE(level, 0) << shipped.output;
  RecordProperty("exposure_level", std::to_string(level));
  EXPECT_LE(level, 2.0) << shipped.output;
  EXPECT_EQ(shipped.status, 0) << shipped.output;

  // The service without its sandbox (the lines up to User=) is rated above
  // 2.0 and fails the threshold: the rating is read, and it tells.
  ScratchDir dir;
  std::string bare;
  for (const std::string& line :
       SplitLines(ReadFile(kSource + "/contrib/qxlst.service"))) {
    bare += line + "\n";
    if (line.rfind("User=", 0) == 0) break;
  }
  WriteFile(dir / "qxlst.service", bare);
  RunResult unsandboxed = rate(dir / "qxlst.service");
  EXPECT_GT(ExposureLevel(unsandboxed.output), 2.0) << unsandboxed.output;
  EXPECT_NE(unsandboxed.status, 0) << unsandboxed.output;
}

}  // namespace
