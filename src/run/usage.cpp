/*
 * Builds the help text on the first request and hands out views of that one string. Configuration
 * keys and FILE= options are laid out from tables and the interruption statuses come from a
 * function, while the rest is literal text whose columns and facts are kept by hand.
 */
#include "run/usage.h"

#include <string>

#include "run/configuration.h"
#include "run/refusals.h"
#include "support/interruption.h"

namespace {

// Counted from 0 and including the two-space indent. The literal sections on switches, checking
// and viewing are aligned to the same column by hand, so a new value means re-spacing them too.
constexpr std::size_t kHelpColumn = 22;

// One help entry: the term in its column, the help text beside it, each
// further line of the text under the first.
void AppendEntry(std::string& out, std::string_view term,
                 std::string_view help) {
  std::string line = "  " + std::string(term);
  // A 10-character term makes a line of 12 and gets 10 spaces. From 20 characters on, one space
  // keeps term and help apart, and the first help line starts right of the column while later ones
  // stay in it.
  line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
  out += line;
  for (;;) {
    std::size_t end = help.find('\n');
    // On the last line end is npos, so substr takes all that is left. An empty help still ends its
    // entry with a newline.
    out.append(help.substr(0, end)).append("\n");
    if (end == std::string_view::npos) return;
    help.remove_prefix(end + 1);
    out.append(kHelpColumn, ' ');
  }
}

// Nothing is put between the two parts, so a separator has to belong to one of them.
std::string Term(std::string_view word, std::string_view valueName) {
  return std::string(word) + std::string(valueName);
}

std::string Usage() {
  // The raw literals print their line breaks and spaces as they stand. A closing parenthesis
  // directly followed by a double quote would end one early.
  std::string out = R"(Usage: qxlst [--announce-again] [CONFIG]
       qxlst --check [-v] [CONFIG]
       qxlst --show FILE | --html FILE
       qxlst --help | --version

Writes new-files listings for a bulletin board from the board's upload
list. CONFIG is the configuration file (default QXLST.CFG in the current
directory). The credit file )";
  out += std::string(kCreditFileName) + R"( is made in the current directory
while the program runs.

Configuration (keys in upper case at the start of a line):
)";
  for (const HeaderKey& key : HeaderKeys()) {
    AppendEntry(out, Term(key.key, key.valueName), key.help);
  }
  AppendEntry(out, Term(kJobKey, "path options"),
              "one listing per line, after the keys above");
  out += "\nOptions of a FILE= line, anywhere in it (even inside the path):\n";
  // The option table is walked twice, once per match kind, so that each option lands under the
  // heading that says where it may stand, in table order within it.
  for (const OptionWord& option : OptionWords()) {
    if (option.match != OptionMatch::kAnywhere) continue;
    AppendEntry(out, Term(option.word, option.valueName), option.help);
  }
  out += "and as words of their own after the path:\n";
  for (const OptionWord& option : OptionWords()) {
    if (option.match != OptionMatch::kWholeWord) continue;
    AppendEntry(out, Term(option.word, option.valueName), option.help);
  }
  // Repeats by hand what the code sets elsewhere: the statuses of ExitStatus and the 10 minutes of
  // RunOptions::lockPatience. A change there needs one here.
  out += R"(
A run's switch:
  --announce-again    a /PKT= job announces every file of the night, also
                      those its echo has had announced in the last 60
                      nights, and remembers them as announced tonight

Checking a configuration and upload list (writes no file of the board's):
  --check [CONFIG]    reads both as a run would and prints what would fail
                      ("error") or probably not work as meant ("warning"),
                      as PATH:LINE: lines; exit status 0 when clean, 1 with
                      warnings only, 2 with any error
  --check -v [CONFIG] the same, and a note for each FILE= line saying what
                      the job will write (style, thanks section, totals,
                      header, footer; for a /PKT= job, how many files it
                      would announce and how many its echo has had
                      announced; for an /AREAS= job, the areas it lists)

Viewing a listing (exit status 0, or 1 when FILE cannot be read):
  --show FILE         draws FILE as the board's callers see it: colours on
                      a terminal; UTF-8 text without codes when output is
                      a file or pipe, or when NO_COLOR is set
  --html FILE         writes FILE as one HTML page to standard output

Exit statuses:
  0   the run ended normally ("Returning to OS")
  1   the configuration file cannot be opened
  2   the configuration is incomplete, a listing cannot be created, or
      a job cannot be done (/ATOM without a URL= that counts, /PKT=
      without ADDRESS=, two formats in a line, /JSON or /ATOM with a
      SOURCE_DATE_EPOCH that is not decimal digits alone)
  3   the upload list cannot be opened (or is no file that can be read
      again from its start)
  5   the credit file cannot be created (or another run held this
      directory for 10 minutes)
  6   the credit file cannot be reopened
  7   a header or footer file cannot be opened
)";
  out += InterruptionStatusLines();
  out += R"(  any other: an I/O error; the status is the system's error number, and
  the last line of output names it
)";
  return out;
}

}  // namespace

// The string is static because the returned view points into it; a local one would be gone on
// return.
std::string_view UsageText() {
  static const std::string kText = Usage();
  return kText;
}
