// `qxlst --check`: one mistake a case, and the exact finding it gives; a
// clean board; and nothing written, on a terminal or off one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "check_prediction.h"
#include "e2e_support.h"

namespace {

using Names = std::vector<std::string>;

// Exactly 79 hyphens and nothing else make a separator line. The "almost a separator" case adds an
// 80th, and that line is then read as a file entry whose size columns hold twelve hyphens.
const std::string kSeparator(79, '-');
// The columns matter more than the words: the name starts in column 1, the size ends in column 25,
// the date fills columns 27-36 and the description starts in column 41. Cases that cut or replace
// part of this line must keep the widths, or they earn findings of their own.
const std::string kLine1 = "ARJ275.ZIP        312,874 2026-12-15    ARJ archiver";
// Sixteen blanks put the name in column 17, where the uploader field starts. Thirteen letters and
// eleven blanks then reach column 40, so the line runs past column 39 and the text after it starts
// in column 41. The name differs from the operator's in kHeader, so this entry is one that gets
// thanked.
const std::string kLine2 = "                KARI NORDMANN           with docs";
// The ending shared by the findings that leave the configuration unusable. The status 2 it names
// is that of a real run, not the one `--check` itself returns, though the two happen to be equal
// here.
const std::string kIncorrect =
    "a run ends with status 2 (\"ERROR: Incorrect config file\")";

// Line numbers of kArea's lines: 1 separator, 2 name, 3-6 heading, then
// entries of three lines from line 7 on.
std::vector<std::string> Area(const std::string& name,
                              const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {kSeparator, "  " + name, "", "File Name",
                                    std::string(79, '='), ""};
  // The entries go in as they are, whole or not. Several cases rely on this to give an area one
  // line only, or a line too many, so that the lines after it fall out of step.
  lines.insert(lines.end(), entries.begin(), entries.end());
  return lines;
}

// The trailing blank line belongs to the entry: each one takes three lines. Without it the next
// entry, or the next separator, would be read one line out of step. This vector copies the strings
// above it, so it has to stay below them: objects at namespace scope in one file are built in the
// order they are written.
const std::vector<std::string> kEntry = {kLine1, kLine2, ""};
// This and the next differ from kLine1 in the name alone, so that a list of several entries does
// not also raise the finding for a file listed again in its area.
const std::string kLine1276 =
    "ARJ276.ZIP        312,874 2026-12-15    ARJ archiver";
const std::string kLine1277 =
    "ARJ277.ZIP        312,874 2026-12-15    ARJ archiver";
// An entry line 1 whose size column (14-25) ends in "n/a".
const std::string kNoSize =
    "ARJ275.ZIP" + std::string(12, ' ') + "n/a 2026-12-15    ARJ archiver";
const std::vector<std::string> kHeader = {"SYSOP=LARS TVEDT", "BBS=Test BBS",
                                          "INPUT=UPLOADS.LST"};

// The first list is taken by value and extended, so the shared constants stay as they are from
// case to case. An empty second list gives back the first unchanged.
std::vector<std::string> With(std::vector<std::string> a,
                              const std::vector<std::string>& b) {
  // The order is kept and nothing is merged, so duplicate keys and jobs reach the program as
  // duplicates, which the cases for repeated keys and listings need.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Where a case holds: path spellings differ between the platforms.
enum class Platform { kBoth, kLinux, kWindows };

// One board and all that `--check` says of it. The initialisers in the table go by position, so a
// new field belongs at the end with a default, as with platform; put anywhere else, it would shift
// the values of every case.
struct CheckCase {
  // Shown when an expectation fails, and also compared in the loop below to pick out a single
  // case, so the name of that case cannot be changed in one place alone.
  const char* name;
  std::vector<std::string> config;  // lines, CR LF
  std::string uploads;              // bytes
  // Complete lines without their line end, in the order they are printed. The comparison is exact,
  // so a finding that is missing, extra or out of order fails the case. An empty list means that
  // the summary line is the whole output.
  std::vector<std::string> findings;
  // The exit status of `--check`: 0 without findings, 1 with warnings alone, 2 as soon as there is
  // an error. It is not the status that a finding quotes for the run: a missing upload list gives
  // 2 here, while its text says that the run ends with 3.
  int status;
  // Left out by cases that hold on both platforms. Where the same path gives different findings,
  // as the quoted one does, the table holds one case for each platform.
  Platform platform = Platform::kBoth;
};

// Builds the last line of the check's output, without its line end. Both counts are given even
// when they are zero.
std::string Summary(int errors, int warnings) {
  // Only 1 takes the singular, so zero reads as a plural: one error and no warnings give "1 error,
  // 0 warnings".
  auto counted = [](int n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
  };
  return counted(errors, "error") + ", " + counted(warnings, "warning");
}

const std::string kGood = Crlf(With(Area("Utilities", kEntry), {}));

// Each case is checked twice and then run once, in a directory of its own. The plain check is
// compared byte for byte; the verbose one supplies the notes by which the run's results are
// judged. The run has to come last, since it writes into the directory that the checks must leave
// untouched.
TEST(Check, OneMistakeGivesItsFinding) {
  // Many values sit right at a limit. "FILE=" and 260 letters make 265 characters; cut at 255,
  // they leave 250 letters in the path. The long operator name has 33 characters and loses its
  // last ten. A subject of 63 characters passes and one of 64 does not; for the origin the limit
  // lies between 56 and 57. A name that starts in column 15 instead of 17 loses two letters: "KARI
  // NORDMANN" is thanked as "Ri Nordmann". The two UTF-8 bytes of "Ø" show as two CP437
  // characters.
  const CheckCase cases[] = {
      {"clean", With(kHeader, {"FILE=NEW.TXT"}), kGood, {}, 0},
      {"options run together",
       With(kHeader, {"FILE=NEW.TXT /ACK/MESS /TOTALS /ALL"}), kGood, {}, 0},
      {"lower-case key",
       {"SYSOP=LARS TVEDT", "BBS=Test BBS", "Input=UPLOADS.LST", "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG:3: warning: key \"Input=\" is not upper case; the line is "
        "ignored (did you mean \"INPUT=\"?)",
        "QXLST.CFG: error: no INPUT= line; " + kIncorrect},
       2},
      {"key missing", {"BBS=Test BBS", "INPUT=UPLOADS.LST", "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG: error: no SYSOP= line; " + kIncorrect},
       2},
      {"key after the first FILE= line",
       {"BBS=Test BBS", "INPUT=UPLOADS.LST", "FILE=N.TXT", "SYSOP=LARS"},
       kGood,
       {"QXLST.CFG:4: error: SYSOP= comes after the first FILE= line, where "
        "it is not read; " + kIncorrect},
       2},
      {"no FILE= line", kHeader, kGood,
       {"QXLST.CFG: error: no FILE= line; " + kIncorrect}, 2},
      {"key given twice",
       With(kHeader, {"SYSOP=KARI", "FILE=N.TXT"}), kGood,
       {"QXLST.CFG:4: warning: SYSOP= is given again (also on line 1); the "
        "last one wins"},
       1},
      {"misspelt key", With(kHeader, {"INPUTS=OTHER.LST", "FILE=N.TXT"}), kGood,
       {"QXLST.CFG:4: warning: \"INPUTS=\" is not a key; the line is ignored "
        "(did you mean \"INPUT=\"?)"},
       1},
      {"blank before =",
       With(kHeader, {"BBS =Other", "FILE=N.TXT"}), kGood,
       {"QXLST.CFG:4: warning: key \"BBS =\" has a blank before \"=\"; the "
        "line is ignored (did you mean \"BBS=\"?)"},
       1},
      {"byte-order mark",
       {"\xEF\xBB\xBFSYSOP=LARS TVEDT", "BBS=Test BBS", "INPUT=UPLOADS.LST",
        "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG:1: warning: line 1 begins with a UTF-8 byte-order mark; a "
        "key on it is not seen",
        "QXLST.CFG: error: no SYSOP= line; " + kIncorrect},
       2},
      {"long operator name",
       {"SYSOP=LARS TVEDT OF THE NORTHERN LIGHTS", "BBS=Test BBS",
        "INPUT=UPLOADS.LST", "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG:1: warning: SYSOP= value has 33 characters; only the first "
        "23 are kept (\"LARS TVEDT OF THE NORTH\")"},
       1},
      {"UTF-8 operator name",
       {"SYSOP=BJ\xC3\x98RN", "BBS=Test BBS", "INPUT=UPLOADS.LST", "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG:1: warning: SYSOP= value is UTF-8, not CP437: the upload "
        "list writes names in CP437, so the operator's own uploads would be "
        "thanked"},
       1},
      {"trailing blank in INPUT=",
       {"SYSOP=LARS TVEDT", "BBS=Test BBS", "INPUT=UPLOADS.LST ", "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG:3: warning: INPUT= value ends with a blank, which is part "
        "of it: \"UPLOADS.LST \"",
        "QXLST.CFG:3: error: upload list \"UPLOADS.LST \" cannot be opened: "
        "No such file or directory; a run ends with status 3 (\"ERROR: "
        "Cannot open Input File: UPLOADS.LST \")"},
       2},
      {"LF inside a CR LF line",
       {"SYSOP=LARS TVEDT", "BBS=Test BBS\nINPUT=X", "INPUT=UPLOADS.LST",
        "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG:2: warning: line holds an LF inside it (mixed line ends); "
        "the LF becomes part of the line's value"},
       1},
      {"misspelt option", With(kHeader, {"FILE=NEW.TXT /COLOR"}), kGood,
       {"QXLST.CFG:4: warning: word \"/COLOR\" is not an option; it is "
        "ignored (did you mean \"/COLOUR\"?)"},
       1},
      {"option in the path", With(kHeader, {"FILE=./MESSAGES.TXT"}), kGood,
       {"QXLST.CFG:4: warning: path \"./MESSAGES.TXT\" holds \"/MESS\", "
        "which switches on the message style"},
       1},
      {"missing directory", With(kHeader, {"FILE=WWW/NEW.TXT"}), kGood,
       {"QXLST.CFG:4: error: directory \"WWW\" does not exist; a run ends "
        "with status 2 (\"ERROR - Cannot open output file: WWW/NEW.TXT\")"},
       2},
      {"words that hold an option",
       With(kHeader, {"FILE=NEW.TXT /ACKS /MESSAGES/COLOURS"}), kGood,
       {"QXLST.CFG:4: warning: word \"/ACKS\" is no option word, but it "
        "holds /ACK: the thanks section is on",
        "QXLST.CFG:4: warning: word \"/MESSAGES/COLOURS\" is no option word, "
        "but it holds /COLOUR and /MESS: the colour style and the message "
        "style are on"},
       1},
      {"backslash (Linux)", With(kHeader, {"FILE=BBS\\NEW.TXT"}), kGood,
       {"QXLST.CFG:4: warning: path \"BBS\\NEW.TXT\" holds a backslash, which "
        "is part of a file name here, not a directory separator"},
       1, Platform::kLinux},
      {"backslash (Windows)", With(kHeader, {"FILE=WWW\\NEW.TXT"}), kGood,
       {"QXLST.CFG:4: error: directory \"WWW\" does not exist; a run ends "
        "with status 2 (\"ERROR - Cannot open output file: WWW\\NEW.TXT\")"},
       2, Platform::kWindows},
      {"Windows spellings (Windows)",
       {"SYSOP=LARS TVEDT", "BBS=Test BBS", "INPUT=.\\UPLOADS.LST",
        "FILE=.\\NEW.TXT", "FILE=.\\.\\NEW2.TXT"},
       kGood, {}, 0, Platform::kWindows},
      {"drive letter (Linux)", With(kHeader, {"FILE=D:NEW.TXT"}), kGood,
       {"QXLST.CFG:4: warning: path \"D:NEW.TXT\" begins with a drive letter, "
        "which is part of a file name here"},
       1, Platform::kLinux},
      {"UNC path to no server (Windows)",
       With(kHeader, {"FILE=\\\\noserver\\noshare\\X.TXT"}), kGood,
       {"QXLST.CFG:4: error: directory \"\\\\noserver\\noshare\\\" does not "
        "exist; a run ends with status 2 (\"ERROR - Cannot open output file: "
        "\\\\noserver\\noshare\\X.TXT\")"},
       2, Platform::kWindows},
      {"quoted path (Linux)", With(kHeader, {"FILE=\"NEW.TXT\""}), kGood,
       {"QXLST.CFG:4: warning: path \"\"NEW.TXT\"\" begins with a quote, which "
        "is part of the file name; a path needs no quotes"},
       1, Platform::kLinux},
      {"quoted path (Windows)", With(kHeader, {"FILE=\"NEW.TXT\""}), kGood,
       {"QXLST.CFG:4: error: path \"\"NEW.TXT\"\" holds \"\"\", which Windows "
        "refuses in a file name; a run ends with status 2 (\"ERROR - Cannot "
        "open output file: \"NEW.TXT\"\")"},
       2, Platform::kWindows},
      {"character Windows refuses (Windows)", With(kHeader, {"FILE=NEW?.TXT"}),
       kGood,
       {"QXLST.CFG:4: error: path \"NEW?.TXT\" holds \"?\", which Windows "
        "refuses in a file name; a run ends with status 2 (\"ERROR - Cannot "
        "open output file: NEW?.TXT\")"},
       2, Platform::kWindows},
      {"trailing dot (Windows)", With(kHeader, {"FILE=NEW.TXT."}), kGood,
       {"QXLST.CFG:4: warning: name \"NEW.TXT.\" in path \"NEW.TXT.\" ends "
        "with a blank or a dot, which Windows drops: the run writes "
        "\"NEW.TXT\""},
       1, Platform::kWindows},
      {"device name (Windows)", With(kHeader, {"FILE=nul.txt"}), kGood,
       {"QXLST.CFG:4: warning: path \"nul.txt\" names the device NUL, which "
        "the run writes to instead of a file"},
       1, Platform::kWindows},
      {"same listing twice", With(kHeader, {"FILE=N.TXT", "FILE=N.TXT /ACK"}),
       kGood,
       {"QXLST.CFG:5: warning: listing \"N.TXT\" is also named on line 4; the "
        "later listing replaces the earlier"},
       1},
      {"same listing spelt twice", With(kHeader, {"FILE=N.TXT", "FILE=./N.TXT"}),
       kGood,
       {"QXLST.CFG:5: warning: listing \"./N.TXT\" is also named on line 4; "
        "the later listing replaces the earlier"},
       1},
      {"same listing in another case (Windows)",
       With(kHeader, {"FILE=N.TXT", "FILE=.\\n.txt"}), kGood,
       {"QXLST.CFG:5: warning: listing \".\\n.txt\" is also named on line 4; "
        "the later listing replaces the earlier"},
       1, Platform::kWindows},
      {"listing is the upload list", With(kHeader, {"FILE=UPLOADS.LST"}),
       kGood,
       {"QXLST.CFG:4: error: listing \"UPLOADS.LST\" is the upload list, the "
        "configuration or the credit file; a run ends with status 2 (\"ERROR "
        "- Cannot open output file: UPLOADS.LST\")"},
       2},
      {"cut FILE= line", With(kHeader, {"FILE=" + std::string(260, 'L')}),
       kGood,
       {"QXLST.CFG:4: error: FILE= line has more than 255 characters and was "
        "cut; a run ends with status 2 (\"ERROR - Cannot open output file: " +
        std::string(250, 'L') + "\")"},
       2},
      {"listing named like the credit file",
       With(kHeader, {"FILE=QXLST151.$$$"}), kGood,
       {"QXLST.CFG:4: error: listing \"QXLST151.$$$\" is the upload list, "
        "the configuration or the credit file; a run ends with status 2 "
        "(\"ERROR - Cannot open output file: QXLST151.$$$\")"},
       2},
      {"credit file's name by another road",
       With(kHeader, {"FILE=././QXLST151.$$$"}), kGood,
       {"QXLST.CFG:4: error: listing \"././QXLST151.$$$\" is the upload list, "
        "the configuration or the credit file; a run ends with status 2 "
        "(\"ERROR - Cannot open output file: ././QXLST151.$$$\")"},
       2},
      {"credit file's name in another case (Windows)",
       With(kHeader, {"FILE=.\\qxlst151.$$$"}), kGood,
       {"QXLST.CFG:4: error: listing \".\\qxlst151.$$$\" is the upload list, "
        "the configuration or the credit file; a run ends with status 2 "
        "(\"ERROR - Cannot open output file: .\\qxlst151.$$$\")"},
       2, Platform::kWindows},
      {"listing that is a directory", With(kHeader, {"FILE=."}), kGood,
       {"QXLST.CFG:4: error: listing \".\" is a directory; a run ends with "
        "status 2 (\"ERROR - Cannot open output file: .\")"},
       2},
      {"listing that ends in a separator", With(kHeader, {"FILE=NEW/"}),
       kGood,
       {"QXLST.CFG:4: error: listing \"NEW/\" ends in a separator, so it "
        "names a folder, not a file; a run ends with status 2 (\"ERROR - "
        "Cannot open output file: NEW/\")"},
       2},
      {"missing header file", With(kHeader, {"FILE=N.TXT /HEAD=LOGO.ANS"}),
       kGood,
       {"QXLST.CFG:4: error: header file \"LOGO.ANS\" cannot be read: No such "
        "file or directory; a run ends with status 7 (\"ERROR: Cannot open "
        "Header File: LOGO.ANS\")"},
       2},
      {"HIDE= that hides nothing",
       With(kHeader, {"HIDE=Sysop*", "FILE=N.TXT"}), kGood,
       {"QXLST.CFG:4: warning: HIDE= pattern \"Sysop*\" hides no area of the "
        "upload list"},
       1},
      {"HIDE= that hides everything",
       With(kHeader, {"HIDE=*", "FILE=N.TXT"}), kGood,
       {"QXLST.CFG:4: warning: HIDE= pattern \"*\" hides every area; a "
        "listing without /ALL lists nothing"},
       1},
      // The upload list.
      {"upload list missing",
       {"SYSOP=LARS TVEDT", "BBS=Test BBS", "INPUT=NONE.LST", "FILE=N.TXT"},
       kGood,
       {"QXLST.CFG:3: error: upload list \"NONE.LST\" cannot be opened: No "
        "such file or directory; a run ends with status 3 (\"ERROR: Cannot "
        "open Input File: NONE.LST\")"},
       2},
      {"no separator line", With(kHeader, {"FILE=N.TXT"}),
       Crlf({"Upload report", kLine1, kLine2}),
       {"UPLOADS.LST: warning: holds no separator line (79 hyphens); every "
        "listing would be deleted"},
       1},
      {"almost a separator", With(kHeader, {"FILE=N.TXT"}),
       Crlf(With(Area("Utilities", kEntry), {std::string(80, '-')})),
       {"UPLOADS.LST:10: warning: line is almost a separator line (79 "
        "hyphens and nothing else); it is read as a file entry",
        "UPLOADS.LST:10: warning: size field \"------------\" is not a number "
        "in range; the listing shows 0b"},
       1},
      {"separator as line 2", With(kHeader, {"FILE=N.TXT"}),
       Crlf(With(Area("Utilities", {kLine1}), Area("Games", kEntry))),
       {"UPLOADS.LST:8: warning: a separator line is read as an entry's line "
        "2; the next area is read as entries"},
       1},
      {"an extra line shifts the entries", With(kHeader, {"FILE=N.TXT"}),
       Crlf(With(Area("Utilities", kEntry), With({""}, kEntry))),
       {"UPLOADS.LST:10: warning: entry line 1 is blank in columns 1-12; the "
        "entries of this area may be shifted by a line"},
       1},
      {"a line 2 where line 1 is due", With(kHeader, {"FILE=N.TXT"}),
       Crlf(With(Area("Utilities", kEntry), {kLine2, "", ""})),
       {"UPLOADS.LST:10: warning: entry line 1 looks like an entry's line 2 "
        "(an uploader in columns 17-39); the entries of this area may be "
        "shifted by a line"},
       1},
      {"size not a number", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities", {kNoSize, kLine2, ""})),
       {"UPLOADS.LST:7: warning: size field \"         n/a\" is not a number "
        "in range; the listing shows 0b"},
       1},
      {"operator's line 2 too short", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities", {kLine1, "                LARS TVEDT", ""})),
       {"UPLOADS.LST:8: warning: line 2 ends before column 39, so the "
        "operator's name does not match and his own upload will be thanked"},
       1},
      {"operator's name not in upper case", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {kLine1, "                Lars Tvedt              with docs",
                  ""})),
       {"UPLOADS.LST:8: warning: the operator's name is written \"Lars "
        "Tvedt\", not in upper case; his own upload will be thanked"},
       1},
      {"operator's name in lower case, filling its field",
       With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {kLine1, "                lars tvedt", ""})),
       {"UPLOADS.LST:8: warning: the operator's name is written \"lars "
        "tvedt\", not in upper case; his own upload will be thanked"},
       1},
      {"names that only start or end like the operator's",
       With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {kLine1, "                lars tvedtsen           with docs",
                  "", kLine1277, "                lars  tvedt             x",
                  "", kLine1276, "                jarle tvedt             y",
                  ""})),
       {}, 0},
      {"area without files", With(kHeader, {"FILE=N.TXT"}),
       Crlf(With(Area("Empty", {}), Area("Utilities", kEntry))),
       {"UPLOADS.LST:2: warning: area \"Empty\" has no files"}, 1},
      {"cut line", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities", {kLine1 + std::string(220, ' ') + "x", kLine2,
                               ""})),
       {"UPLOADS.LST:7: warning: line has more than 255 characters; the rest "
        "is cut off"},
       1},
      {"tab in an entry", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {"ARJ275.ZIP\t       312,874 2026-12-15    ARJ archiver",
                  kLine2, ""})),
       {"UPLOADS.LST:7: warning: tab in column 11; the upload list's columns "
        "count it as one character, so the fields after it are read from "
        "other columns"},
       1},
      {"an entry with LF line ends in a CR LF list",
       With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities", kEntry)) + kLine1276 + "\n" + kLine2 + "\n\n" +
           Crlf({kLine1277, kLine2, ""}),
       {"UPLOADS.LST:10: warning: mixed line ends: the line holds an LF "
        "without a CR, while the list's lines end in CR LF; the lines it ends "
        "are read as part of this one"},
       1},
      {"uploader field blank", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {kLine1, std::string(40, ' ') + "with docs", ""})),
       {"UPLOADS.LST:8: warning: the uploader field (columns 17-39) is blank; "
        "the thanks section shows an empty name"},
       1},
      {"uploader two columns to the left", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {kLine1, std::string(14, ' ') + "KARI NORDMANN" +
                              std::string(13, ' ') + "with docs",
                  ""})),
       {"UPLOADS.LST:8: warning: line 2 holds text in columns 14-16, left of "
        "the uploader field (columns 17-39); the name is shifted and is "
        "thanked as \"Ri Nordmann\""},
       1},
      {"uploader two columns to the right", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {kLine1, std::string(18, ' ') + "KARI NORDMANN" +
                              std::string(9, ' ') + "with docs",
                  ""})),
       {"UPLOADS.LST:8: warning: the uploader field (columns 17-39) starts "
        "with a blank in column 17; the name is shifted and is thanked as "
        "\"Kari Nordmann\""},
       1},
      {"UTF-8 uploader", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 {kLine1, std::string(16, ' ') + "BJ\xC3\x98RN HANSEN" +
                              std::string(11, ' ') + "with docs",
                  ""})),
       {"UPLOADS.LST:8: warning: uploader \"BJ\xC3\x98RN HANSEN\" looks like "
        "UTF-8; the listing is CP437: callers will see "
        "\"BJ\xE2\x94\x9C\xC3\xBFRN HANSEN\""},
       1},
      {"the same file twice in an area", With(kHeader, {"FILE=N.TXT"}),
       Crlf(Area("Utilities",
                 With(kEntry, {"arj275.zip" + kLine1.substr(10), kLine2, ""}))),
       {"UPLOADS.LST:10: warning: file \"arj275.zip\" is listed again (also "
        "on line 7 of this area); a re-upload shows twice"},
       1},
      {"Ctrl-Z before the end", With(kHeader, {"FILE=N.TXT"}),
       kGood + "\x1A" + Crlf({"more"}),
       {"UPLOADS.LST: warning: a Ctrl-Z after line 9 ends the file; the rest "
        "is not read"},
       1},
      // The packet's header keys, with a packet job ("." is its folder).
      {"password with a NUL",
       With(kHeader, {"ADDRESS=2:250/100", std::string("PASSWORD=SE\0RET", 16),
                      "FILE=. /PKT=NORDLYS.FILES"}),
       kGood,
       {"QXLST.CFG:5: warning: PASSWORD= value holds a NUL byte, where a "
        "tosser would take the password to end; it does not count, so a "
        "/PKT= job is refused",
        "QXLST.CFG:6: error: the job is refused (PASSWORD= is refused: it "
        "holds a NUL byte, where a tosser would take the password to end); a "
        "run ends with status 2 (\"ERROR: /PKT= cannot use PASSWORD= as "
        "given\")"},
       2},
      {"password of other characters than A-Z and 0-9",
       With(kHeader, {"ADDRESS=2:250/100", "PASSWORD=Secret", "FILE=N.TXT"}),
       kGood,
       {"QXLST.CFG:5: warning: PASSWORD= value holds characters other than "
        "A-Z and 0-9; a tosser may compare it otherwise (in another case, or "
        "another character set) and refuse the packets"},
       1},
      {"subject that keeps its part count",
       With(kHeader, {"ADDRESS=2:250/100", "SUBJECT=" + std::string(63, 'S'),
                      "FILE=. /PKT=NORDLYS.FILES"}),
       kGood, {}, 0},
      {"subject too long for its part count",
       With(kHeader, {"ADDRESS=2:250/100", "SUBJECT=" + std::string(64, 'S'),
                      "FILE=. /PKT=NORDLYS.FILES"}),
       kGood,
       {"QXLST.CFG:5: warning: SUBJECT= value has 64 characters; a message's "
        "subject holds 71, and only the first 63 with the part count of a "
        "split announcement (\" (1/2)\")"},
       1},
      // " * Origin: " and " (2:250/100)" leave 56 of 79 columns.
      {"origin that fits its line",
       With(kHeader, {"ADDRESS=2:250/100", "ORIGIN=" + std::string(56, 'O'),
                      "FILE=. /PKT=NORDLYS.FILES"}),
       kGood, {}, 0},
      {"origin too long for its line",
       With(kHeader, {"ADDRESS=2:250/100", "ORIGIN=" + std::string(57, 'O'),
                      "FILE=. /PKT=NORDLYS.FILES"}),
       kGood,
       {"QXLST.CFG:5: warning: ORIGIN= value has 57 characters; the origin "
        "line keeps only the first 56, to fit 79 columns with the address"},
       1},
      // "€" and "ø" are not in CP437, "å" is.
      {"board name that CP437 lacks characters of",
       {"SYSOP=LARS TVEDT", "BBS=Nordlys \xE2\x82\xAC Troms\xC3\xB8 p\xC3\xA5",
        "INPUT=UPLOADS.LST", "ADDRESS=2:250/100", "FILE=. /PKT=NORDLYS.FILES"},
       kGood,
       {"QXLST.CFG:2: warning: BBS= value holds 2 characters that CP437 has "
        "not; a /PKT= packet carries each as \"?\""},
       1},
      {"board name in UTF-8 without a packet job",
       {"SYSOP=LARS TVEDT", "BBS=Nordlys \xE2\x82\xAC", "INPUT=UPLOADS.LST",
        "FILE=N.TXT"},
       kGood, {}, 0},
  };
  // A failed expectation does not end the loop, so one pass reports every case that differs, each
  // under its name.
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This case holds on Linux alone, because of how Windows treats the end of a file name. The
    // name is compared first, so the skip is asked for only at this case. If the two spellings of
    // the name drift apart, nothing fails to compile, but the case is then tried on Windows too.
    if (std::string_view(c.name) == "trailing blank in INPUT=" &&
        SkipCaseOnWindows(c.name, "Windows drops trailing blanks from file "
                                  "names, so the list is found")) {
      continue;
    }
    // Again the platform is tested first: cases for both platforms never reach the skip.
    if (c.platform == Platform::kLinux &&
        SkipCaseOnWindows(c.name, "Windows spells paths another way")) {
      continue;
    }
    // Cases for Windows are passed over in silence elsewhere, with no skip reported.
    if (c.platform == Platform::kWindows && !TestingWindowsBuild()) continue;
    // Made anew for each case. A listing left by the run of the case before would show up in the
    // directory comparison below.
    ScratchDir dir;
    // Both files have fixed names, even where the INPUT= line names another list: "upload list
    // missing" finds NONE.LST absent although UPLOADS.LST is there.
    WriteFile(dir / "QXLST.CFG", Crlf(c.config));
    WriteFile(dir / "UPLOADS.LST", c.uploads);
    // Without -v, so that no notes on the jobs stand among the findings.
    RunResult result = RunQxlst(dir.path(), {"--check"});
    // The counts come from the findings' own text, so a case cannot contradict its summary. The
    // blank at the end of INPUT= gives a warning and an error, hence "1 error, 1 warning".
    int errors = 0, warnings = 0;
    std::string expected;
    for (const std::string& finding : c.findings) {
      // What is not an error counts as a warning, so a note cannot be put in a case's findings.
      // The search needs the lower-case word between colons; the "ERROR: " that some findings
      // quote from the run does not match it.
      expected += finding + "\n";
      (finding.find(": error: ") != std::string::npos ? errors : warnings)++;
    }
    expected += Summary(errors, warnings) + "\n";
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.status, c.status);
    // Looked at before the run below, which may write listings here. After it, this comparison
    // would no longer tell what the check had done.
    EXPECT_EQ(ListDir(dir.path()), (Names{"QXLST.CFG", "UPLOADS.LST"}));
    // And a run there ends as the check said it would.
    RunResult verbose = RunQxlst(dir.path(), {"--check", "-v"});
    // No knowledge of the board is passed, because the cases differ in it: some list and thank,
    // while others, such as the one with HIDE=*, list nothing.
    ExpectRunAgreesWithCheck(dir.path(), verbose.output);
  }
}

// With -v, one note per FILE= line says what the job will write; notes are
// neither counted nor folded into a "more like" line.
TEST(Check, VerboseNotesSayWhatEachJobWrites) {
  std::vector<std::string> config = With(
      kHeader, {"FILE=NEWANSI.TXT /COLOUR /ACK /TOTALS /HEAD=HEAD.ANS",
                "FILE=NEWMSG.TXT /MESS /FOOT=FOOT.ANS /ALL",
                "FILE=NEWCOL.TXT /MESS/COLOUR"});
  for (int i = 0; i < 21; ++i) config.push_back("FILE=P" + std::to_string(i) + ".TXT");
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Crlf(config));
  WriteFile(dir / "UPLOADS.LST", kGood);
  // Both files have to exist: a header file that cannot be read is an error, and the summary would
  // no longer be all zeros.
  WriteFile(dir / "HEAD.ANS", Crlf({"Welcome"}));
  WriteFile(dir / "FOOT.ANS", Crlf({"Bye"}));
  // The third job gives both style words in one, "/MESS/COLOUR", and its note names the colour
  // style alone: with both on, colour is the one used.
  std::string expected =
      "QXLST.CFG:4: note: NEWANSI.TXT: colour style, thanks section, totals, "
      "header HEAD.ANS\n"
      "QXLST.CFG:5: note: NEWMSG.TXT: message style, hidden areas too, footer "
      "FOOT.ANS\n"
      "QXLST.CFG:6: note: NEWCOL.TXT: colour style\n";
  for (int i = 0; i < 21; ++i) {
    expected += "QXLST.CFG:" + std::to_string(7 + i) + ": note: P" +
                std::to_string(i) + ".TXT: plain style\n";
  }
  expected += "0 errors, 0 warnings\n";
  // The two spellings have to give the same output. Nothing is written in this loop, so both see
  // the same board.
  for (const char* flag : {"-v", "--verbose"}) {
    SCOPED_TRACE(flag);
    RunResult before = RunQxlst(dir.path(), {"--check", flag});
    EXPECT_EQ(before.output, expected);
    EXPECT_EQ(before.status, 0);
    // Here the flag follows the name of the configuration. That name is the one used when none is
    // given, so the output must not change by a byte.
    RunResult after = RunQxlst(dir.path(), {"--check", "QXLST.CFG", flag});
    EXPECT_EQ(after.output, expected);
  }
  // The run comes after both passes, since it writes the listings. Every job lists the one entry,
  // which is in an area that is not hidden and comes from an uploader other than the operator, so
  // each job that asks for thanks has somebody to thank. "Welcome" and "Bye" stand in one file
  // each, which ties a listing to the header or footer that its note names.
  ExpectRunAgreesWithCheck(dir.path(), expected,
                           {BoardKnowledge::Night::kEveryJobCredits,
                            {{"HEAD.ANS", "Welcome"}, {"FOOT.ANS", "Bye"}}});
}

// Past 20 of a kind, one note stands for the rest; the summary counts all.
TEST(Check, RepeatsAreGrouped) {
  std::vector<std::string> entries;
  for (int i = 0; i < 25; ++i) {
    // Files of one name would be re-uploads, a finding of their own.
    std::string line1 = kNoSize;
    // Replaces the two characters after "ARJ2", giving ARJ210.ZIP to ARJ234.ZIP. Counting from 10
    // keeps the number at two digits, so the width stays the same and "n/a" remains in the size
    // columns.
    line1.replace(4, 2, std::to_string(10 + i));
    entries.insert(entries.end(), {line1, kLine2, ""});
  }
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Crlf(With(kHeader, {"FILE=N.TXT"})));
  WriteFile(dir / "UPLOADS.LST", Crlf(Area("Utilities", entries)));
  RunResult result = RunQxlst(dir.path(), {"--check"});
  std::string expected;
  // Kept without place and severity, because the closing note quotes the bare text while each
  // warning puts its own line number before it.
  const std::string text =
      "size field \"         n/a\" is not a number in range; the listing "
      "shows 0b";
  for (int i = 0; i < 20; ++i) {
    expected += "UPLOADS.LST:" + std::to_string(7 + 3 * i) + ": warning: " +
                text + "\n";
  }
  // 25 findings less the 20 shown leave 5. This line names the file but no line number, and being
  // a note it adds nothing to the count of warnings.
  expected += "UPLOADS.LST: note: 5 more like \"" + text + "\" not shown\n";
  expected += "0 errors, 25 warnings\n";
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(result.status, 1);
}

// With no configuration to read there is nothing else to report: one error naming the path as it
// was given, and the summary. The check returns 2, while its text foretells status 1 for the run.
TEST(Check, ConfigurationThatCannotBeOpened) {
  // Expected for both devices: they are refused for what they are, before anything is read from
  // them.
  const std::string device =
      "it is a terminal or another character device, not a file";
  // The path serves as the argument and occurs twice in the expected output, so a case needs only
  // the reason besides it.
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {"NONE.CFG", "No such file or directory"},
      // Read for ever, or as a file without keys.
      {"/dev/zero", device},
      {"/dev/null", device},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Only the device paths are skipped on Windows; the missing file is tried there as well and
    // must give the same words.
    if (c.path.starts_with("/dev/") &&
        SkipCaseOnWindows(c.path, "Windows has no /dev")) {
      continue;
    }
    ScratchDir dir;
    RunResult result = RunQxlst(dir.path(), {"--check", c.path});
    EXPECT_EQ(result.output,
              c.path + ": error: cannot be opened: " + c.why +
                  "; a run ends with status 1 (\"ERROR: Cannot Open "
                  "Configuration File: " +
                  c.path + "\")\n1 error, 0 warnings\n");
    EXPECT_EQ(result.status, 2);
    // The directory starts out empty and has to stay so: a check that fails this early leaves no
    // file behind either.
    EXPECT_EQ(ListDir(dir.path()), Names{});
  }
}

// Something other than a lock file under the lock file's name stops every
// run at once; the check says so, and a run there ends as it says.
TEST(Check, LockFileNameTakenByALinkOrAFolder) {
  SKIP_ON_WINDOWS("the Windows lock is a named mutex, with no file");
  // The whole output, summary included. The board is otherwise in order, so this is its only
  // finding. It quotes status 5 for the run, while the check itself returns 2.
  const std::string finding =
      "QXLST.CFG: error: the run cannot keep a second run out of this "
      "directory: .qxlst.lock is a link, a folder or a device, not qxlst's "
      "lock file: remove it; a run ends with status 5 (\"ERROR: Cannot write "
      "to Temporary File: QXLST151.$$$\")\n1 error, 0 warnings\n";
  // Each kind gets a directory of its own, since one name cannot be a link and a folder at once.
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "a symbolic link" : "a folder");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Crlf(With(kHeader, {"FILE=OUT.TXT"})));
    WriteFile(dir / "UPLOADS.LST", kGood);
    const std::string name = dir / ".qxlst.lock";
    // The link points to a name that does not exist in the new directory, so the check must look
    // at the link itself: following it would find nothing there. An ASSERT, because without the
    // link or folder in place the rest would test an ordinary board.
    ASSERT_EQ(link ? symlink("ELSEWHERE", name.c_str())
                   : mkdir(name.c_str(), 0755),
              0);
    RunResult result = RunQxlst(dir.path(), {"--check"});
    EXPECT_EQ(result.output, finding);
    EXPECT_EQ(result.status, 2);
    RunResult verbose = RunQxlst(dir.path(), {"--check", "-v"});
    // The run is tried with the obstacle still in place, so it has to stop with the status 5 that
    // the finding names.
    ExpectRunAgreesWithCheck(dir.path(), verbose.output);
  }
}

// The bundled board is clean, and checking it writes nothing: no credit
// file, no listing, no temporary file, and on a terminal no escape.
TEST(Check, BundledBoardIsCleanAndNothingIsWritten) {
  ScratchDir dir;
  // A copy is used because the run further down writes its results beside the configuration; the
  // examples themselves stay as they are.
  for (const std::string& name : ListDir(QXLST_EXAMPLES)) {
    WriteFile(dir / name, ReadFile(std::string(QXLST_EXAMPLES) + "/" + name));
  }
  // Taken once the copying is done. Both the plain and the verbose check are held to this list.
  const Names before = ListDir(dir.path());
  RunResult plain = RunQxlst(dir.path(), {"--check"});
  EXPECT_EQ(plain.output, "0 errors, 0 warnings\n");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(ListDir(dir.path()), before);
  RunResult verbose = RunQxlst(dir.path(), {"--check", "-v"});
  EXPECT_EQ(ListDir(dir.path()), before);
  ExpectRunAgreesWithCheck(dir.path(), verbose.output);
  // A new starting point: the run may have added files, so the list taken before it no longer fits
  // the check on a terminal.
  const Names afterRun = ListDir(dir.path());

  // This part stands last because the skip leaves the test here: anything placed after it would
  // not be tried on a machine without the tool. `command -v` fails when the shell does not find
  // the name.
  if (RunShell("/", "command -v script >/dev/null").status != 0) {
    GTEST_SKIP() << "script (util-linux) is not installed";
  }
  // A terminal normally turns each LF into CR LF; `stty -onlcr` stops that, so the bytes can be
  // compared with those of the plain check. TERM=xterm names a terminal that understands escapes,
  // so their absence is the program's own doing and not due to a poor terminal.
  RunResult terminal = RunOnTerminal(
      dir.path(), "stty -onlcr; TERM=xterm " + ProgramCommand() + " --check");
  EXPECT_EQ(terminal.status, 0);
  // An exact comparison, in which a single escape sequence would show. The run's results are
  // already in the directory by now, and they must not lead to a finding.
  EXPECT_TRUE(SameBytes("0 errors, 0 warnings\n", terminal.output));
  EXPECT_EQ(ListDir(dir.path()), afterRun);
}

}  // namespace
