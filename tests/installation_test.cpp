// What a sysop installs and schedules: the man page against the README, the
// version, the install rules and the recipes in contrib/.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

const std::string kSource = QXLST_SOURCE_DIR;
const std::string kBuild = QXLST_BUILD_DIR;
const std::string kManPage = kBuild + "/qxlst.1";

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Quote(const std::string& word) {
  std::string out = "'";
  for (char c : word)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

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

// The body rows of the table whose first header cell is `firstHeader`,
// each as its cells, trimmed.
std::vector<Lines> TableRows(const Lines& section,
                             const std::string& firstHeader) {
  std::vector<Lines> rows;
  bool inTable = false;
  for (const std::string& line : section) {
    if (line.rfind("|", 0) != 0) {
      inTable = false;
      continue;
    }
    Lines cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');)
      cells.push_back(Trim(cell));
    if (cells.empty() || cells[0].rfind("---", 0) == 0) continue;
    if (!inTable) {
      inTable = cells[0] == firstHeader;
      continue;
    }
    rows.push_back(cells);
  }
  return rows;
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
    GTEST_SKIP() << "neither groff nor mandoc is installed: the man page "
                    "was not rendered";
  }
  if (groff) {
    RunResult result =
        RunShell(".", "groff -man -Tutf8 -ww -z " + Quote(kManPage) + " 2>&1");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "") << "groff";
  }
  if (mandoc) {
    RunResult result =
        RunShell(".", "mandoc -T lint " + Quote(kManPage) + " 2>&1");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "") << "mandoc";
  }
}

// Every key, option and exit status of the README has its own tagged
// paragraph in the man page, and the page has none the README lacks.
TEST(ManPage, MatchesTheReadmesKeysOptionsAndExitStatuses) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  Lines readme = SplitLines(ReadFile(kSource + "/README.md"));
  Lines configuration = SectionOf(readme, "## Configuration", "## ");
  Names readmeKeys, readmeOptions;
  for (const Lines& row : TableRows(configuration, "Key")) {
    readmeKeys.insert(Unquoted(row[0]));
  }
  for (const Lines& row : TableRows(configuration, "Option")) {
    readmeOptions.insert(OptionPrefix(Unquoted(row[0])));
  }
  ASSERT_FALSE(readmeKeys.empty()) << "no Key table under ## Configuration";
  ASSERT_FALSE(readmeOptions.empty()) << "no Option table";
  // Keys and options named in the prose (FILE=) count too.
  for (const std::string& line : configuration) {
    for (const std::string& span : CodeSpans(line)) {
      if (KeyPrefix(span) == span) readmeKeys.insert(span);
      if (OptionPrefix(span) == span) readmeOptions.insert(span);
    }
  }

  Names manKeys, manOptions;
  for (const TaggedParagraph& p :
       TaggedParagraphs(ManSection("CONFIGURATION"))) {
    if (!KeyPrefix(p.tag).empty()) manKeys.insert(KeyPrefix(p.tag));
    if (!OptionPrefix(p.tag).empty()) manOptions.insert(OptionPrefix(p.tag));
  }
  EXPECT_EQ(manKeys, readmeKeys);
  EXPECT_EQ(manOptions, readmeOptions);

  std::map<std::string, std::string> manStatuses;
  for (const TaggedParagraph& p :
       TaggedParagraphs(ManSection("\"EXIT STATUS\""))) {
    manStatuses[p.tag] += p.body;
  }
  Names readmeStatuses, manStatusNames;
  for (const auto& entry : manStatuses) manStatusNames.insert(entry.first);
  std::vector<Lines> rows =
      TableRows(SectionOf(readme, "## Exit statuses", "## "), "Status");
  ASSERT_GE(rows.size(), 2u) << "no Status table under ## Exit statuses";
  for (const Lines& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    readmeStatuses.insert(row[0]);
    for (const std::string& message : CodeSpans(row[1])) {
      EXPECT_NE(manStatuses[row[0]].find(message), std::string::npos)
          << "status " << row[0] << " lacks \"" << message << "\"";
    }
  }
  EXPECT_EQ(manStatusNames, readmeStatuses);
}

TEST(Version, BinaryManPageAndChangelogCarryTheProjectVersion) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  const std::string version = QXLST_VERSION;
  RunResult result = RunQxlst(".", {"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "qxlst " + version + "\n");

  Lines changelog = SectionOf(SplitLines(ReadFile(kSource + "/README.md")),
                              "## Changelog", "## ");
  // The newest entry's heading, "### X.Y.Z (YYYY-MM-DD)".
  auto entry = std::find_if(
      changelog.begin(), changelog.end(),
      [](const std::string& line) { return line.rfind("### ", 0) == 0; });
  ASSERT_NE(entry, changelog.end()) << "no entry under ## Changelog";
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
      RunShell(dir.path(), "DESTDIR=" + Quote(dir / "stage") + " " +
                               Quote(QXLST_CMAKE) + " --install " +
                               Quote(kBuild) + " --prefix /usr/local 2>&1");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string root = dir / "stage/usr/local";
  const std::string doc = "share/doc/qxlst/";
  EXPECT_EQ(FilesUnder(dir / "stage"),
            Names({"usr/local/bin/qxlst", "usr/local/" + doc + "LICENSE",
                   "usr/local/" + doc + "README.md",
                   "usr/local/" + doc + "examples/FOOTER.ANS",
                   "usr/local/" + doc + "qxlst-listing.schema.json",
                   "usr/local/" + doc + "examples/HEADER.ANS",
                   "usr/local/" + doc + "examples/QXLST.CFG",
                   "usr/local/" + doc + "examples/UPLOADS.LST",
                   "usr/local/share/man/man1/qxlst.1"}));
  const std::pair<std::string, std::string> kCopies[] = {
      {doc + "LICENSE", kSource + "/LICENSE"},
      {doc + "README.md", kSource + "/README.md"},
      {doc + "qxlst-listing.schema.json",
       kSource + "/doc/qxlst-listing.schema.json"},
      {doc + "examples/HEADER.ANS", kSource + "/examples/HEADER.ANS"},
      {doc + "examples/FOOTER.ANS", kSource + "/examples/FOOTER.ANS"},
      {doc + "examples/QXLST.CFG", kSource + "/examples/QXLST.CFG"},
      {doc + "examples/UPLOADS.LST", kSource + "/examples/UPLOADS.LST"},
      {"share/man/man1/qxlst.1", kManPage}};
  for (const auto& [installed, original] : kCopies) {
    EXPECT_TRUE(ReadFile(root + "/" + installed) == ReadFile(original))
        << installed;
  }
  RunResult version =
      RunShell(dir.path(), Quote(root + "/bin/qxlst") + " --version");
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

std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

void PutExampleBoard(const std::string& board) {
  mkdir(board.c_str(), 0755);
  for (const char* name :
       {"QXLST.CFG", "UPLOADS.LST", "HEADER.ANS", "FOOTER.ANS"}) {
    WriteFile(board + "/" + name, ReadFile(kSource + "/examples/" + name));
  }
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
  std::size_t start = 0;
  for (int field = 0; field < 5 && start != std::string::npos; ++field) {
    start = line.find(' ', start);
    if (start != std::string::npos) ++start;
  }
  ASSERT_NE(start, std::string::npos) << line;
  std::string command = line.substr(start);
  std::size_t and_ = command.find(" && qxlst ");
  ASSERT_TRUE(command.rfind("cd ", 0) == 0 && and_ != std::string::npos)
      << "the line does not change to the board's directory first: " << line;
  ScratchDir dir;
  const std::string board = dir / "board";
  PutExampleBoard(board);
  command = "cd " + Quote(board) + " && " + Quote(QXLST_BINARY) +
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

TEST(Schedule, SystemdUnitsRunTheConfigurationInTheBoardEveryDay) {
  SKIP_ON_WINDOWS("checks the Linux build's installation and man page");
  const std::string service = ReadFile(kSource + "/contrib/qxlst.service");
  const std::string timer = ReadFile(kSource + "/contrib/qxlst.timer");
  Lines serviceLines = ScheduleLines(kSource + "/contrib/qxlst.service");
  // The value of the unit's only `key` line ("" when it has none or more).
  auto value = [](const Lines& lines, const std::string& key) {
    std::string found;
    int count = 0;
    for (const std::string& l : lines) {
      if (l.rfind(key + "=", 0) == 0) {
        found = l.substr(key.size() + 1);
        ++count;
      }
    }
    return count == 1 ? found : "";
  };
  EXPECT_EQ(value(serviceLines, "Type"), "oneshot");
  std::string execStart = value(serviceLines, "ExecStart");
  EXPECT_TRUE(execStart.rfind("/usr/bin/qxlst ", 0) == 0 &&
              execStart.size() > std::string("/usr/bin/qxlst ").size() &&
              execStart.find(' ', 15) == std::string::npos)
      << "ExecStart=/usr/bin/qxlst with the configuration: " << execStart;
  EXPECT_EQ(value(serviceLines, "WorkingDirectory").rfind("/", 0), 0u);
  Lines timerLines = ScheduleLines(kSource + "/contrib/qxlst.timer");
  EXPECT_NE(value(timerLines, "OnCalendar"), "");
  EXPECT_EQ(value(timerLines, "WantedBy"), "timers.target");

  if (!Installed("systemd-analyze")) {
    GTEST_SKIP() << "systemd-analyze is not installed: the units were not "
                    "verified";
  }
  // verify refuses a missing ExecStart= binary and looks the
  // Documentation= page up, so both point into the build.
  ScratchDir dir;
  PutExampleBoard(dir / "board");
  std::string copy;
  for (const std::string& line : SplitLines(service)) {
    if (line.rfind("WorkingDirectory=", 0) == 0) {
      copy += "WorkingDirectory=" + dir / "board" + "\n";
    } else {
      copy += Replaced(line, "ExecStart=/usr/bin/qxlst ",
                       std::string("ExecStart=") + QXLST_BINARY + " ") +
              "\n";
    }
  }
  WriteFile(dir / "qxlst.service", copy);
  WriteFile(dir / "qxlst.timer", timer);
  RunShell(dir.path(),
           "mkdir -p man/man1 && cp " + Quote(kManPage) + " man/man1/");
  RunResult result = RunShell(
      dir.path(), "MANPATH=" + Quote(dir / "man") + " systemd-analyze verify " +
                      Quote(dir / "qxlst.service") + " " +
                      Quote(dir / "qxlst.timer") + " 2>&1");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "") << "systemd-analyze verify";
}

}  // namespace
