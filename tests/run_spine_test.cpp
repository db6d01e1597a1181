// End-to-end tests of the run itself: configuration header, job lines,
// file lifetimes, exit statuses and messages, and the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "e2e_support.h"

namespace {

using Names = std::vector<std::string>;

// The program makes this file in the directory it runs in. The tests expect it to be gone after a
// run that ends with status 0, and to stay behind when a listing cannot be opened or the run is
// interrupted.
const std::string kCreditFile = "QXLST151.$$$";
// Parentheses matter here: std::string(79, '-') is 79 hyphens, while braces would build the two
// characters "O-", since 79 is the code of O. The constant must also stay above kUploads, which
// copies it while the file's globals are initialised in order.
const std::string kSeparator(79, '-');

// One area with one file, uploaded by someone other than the operator, so
// that every job lists a file and the thanks section has a name.
const std::string kUploads = Crlf({
    "Test board upload report",
    "",
    kSeparator,
    "  Utilities",
    "",
    "File Name            Size Uploaded      Description",
    std::string(79, '='),
    "",
    "ARJ275.ZIP        312,874 2026-12-15    ARJ archiver",
    "                KARI NORDMANN           with docs",
    "",
});

const std::vector<std::string> kHeader = {
    "SYSOP=LARS TVEDT", "BBS=Test BBS", "INPUT=UPLOADS.LST"};

// Puts the job lines after the three header lines. Config({}) gives the header alone, ended by its
// own line end, so a test can append raw bytes such as a Ctrl-Z or a last line without a line end.
std::string Config(const std::vector<std::string>& jobs) {
  std::vector<std::string> lines = kHeader;
  lines.insert(lines.end(), jobs.begin(), jobs.end());
  return Crlf(lines);
}

// mkdir makes one level only, so a nested folder needs its parent listed before it, as in {"SUB",
// "SUB/ACK"}. A failing ASSERT_EQ leaves this helper but not the calling test, which goes on with
// the failure recorded.
void MakeDir(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
}

// A board's directory: the input files it was given are checked to be
// byte-for-byte unchanged after every run, and off a terminal the output
// must never hold an escape sequence, even with a capable TERM.
class Board {
 public:
  // Writes the file and keeps its bytes as the expected content for later checks. The write comes
  // first because the move then empties bytes. A file that the run is meant to change or remove
  // must be written with WriteFile instead, or the check after the run reports it.
  void Put(const std::string& name, std::string bytes) {
    WriteFile(dir_ / name, bytes);
    inputs_[name] = std::move(bytes);
  }
  void PutStandard(const std::vector<std::string>& jobs) {
    Put("UPLOADS.LST", kUploads);
    Put("QXLST.CFG", Config(jobs));
  }
  RunResult Run(const std::vector<std::string>& args = {},
                std::vector<std::string> env = {}) {
    // An xterm with an empty NO_COLOR is a setting under which a terminal run does use colours, as
    // TerminalEscapes shows. So when no escape appears here, the reason is that the output is not
    // a terminal, and not the environment.
    env.insert(env.begin(), {"TERM=xterm", "NO_COLOR="});
    RunResult result = RunQxlst(dir_.path(), args, env);
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos)
        << "escape sequence off a terminal";
    ExpectInputsUnchanged();
    return result;
  }
  // Public because runs started through RunShell, RunOnTerminal or Start bypass Run, so those
  // tests have to call it themselves. It uses EXPECT, so one changed file does not hide another,
  // and the trace names the file.
  void ExpectInputsUnchanged() const {
    for (const auto& [name, bytes] : inputs_) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(SameBytes(bytes, ReadFile(dir_ / name)));
    }
  }
  // The input files plus the given names, sorted, as ListDir gives them.
  Names With(const Names& more) const {
    // The set both sorts and drops duplicates, so callers may name a file twice or name one that
    // is already an input. With inputs QXLST.CFG and UPLOADS.LST, adding QXLST151.$$$ puts it
    // between them, because '.' sorts before '1'.
    std::set<std::string> names(more.begin(), more.end());
    for (const auto& entry : inputs_) names.insert(entry.first);
    return Names(names.begin(), names.end());
  }
  std::string operator/(std::string_view name) const { return dir_ / name; }
  const std::string& path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  // File name to the bytes last given to Put. It serves two checks: the content after a run, and,
  // through With, the names that the directory must still hold.
  std::map<std::string, std::string> inputs_;
};

enum class Style { kPlain, kMessage, kColour };

// The styles differ in their banners: only the colour style clears the
// screen with "@CLS@", only the boxed styles have the box corner 0xC9.
Style StyleOf(const std::string& listing) {
  // Two marks separate three styles: both present is colour, the box alone is plain, neither is
  // message. "@CLS@" without a box fits no style, so it is recorded as a failure and the function
  // still returns kMessage to let the caller finish.
  bool cls = listing.find("@CLS@") != std::string::npos;
  bool boxed = listing.find('\xC9') != std::string::npos;
  if (cls && boxed) return Style::kColour;
  if (boxed) return Style::kPlain;
  EXPECT_FALSE(cls) << "@CLS@ without the box";
  return Style::kMessage;
}

// The heading stands for the whole section. The jobs that carry /ACK are expected to have it, the
// others not.
bool HasThanks(const std::string& listing) {
  return listing.find("thanks go to:") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Anticipated failures: status, message, and which files remain.

struct FailureCase {
  const char* name;
  std::string config;  // empty: no configuration file is written
  Names dirs;          // made before the run
  Names args;
  int status;
  // Compared as a whole with the last line of the output, so a row must give the text as printed,
  // already cut where the message is too long.
  std::string lastLine;
  Names leftBehind;    // files the run leaves, besides inputs and dirs
};

// Each row runs in a fresh board and checks status, last line and the exact directory content. The
// leftovers show the order of the run: with status 3 there is no credit file yet, while the status
// 2 rows here have one. So it is made after the upload list is opened and before the first
// listing.
TEST(RunSpine, FailuresEndWithTheirStatusAndMessage) {
  // The prefixes are kept apart from the names because their length decides where a long name is
  // cut. This one has 39 characters, so after "NOPE/" there is room for 255 - 39 - 5 = 211 of the
  // 295 C's. The output prefix has 33, which leaves 255 - 33 - 6 = 216 O's after "NODIR/".
  const std::string noCfg = "ERROR: Cannot Open Configuration File: ";
  const std::string noInput = "ERROR: Cannot open Input File: ";
  const std::string noOutput = "ERROR - Cannot open output file: ";
  const std::string job = Config({"FILE=OUT.TXT"});
  // The row with a NUL gives the length, 14, because a string built from the bare literal would
  // end at the NUL: "FILE=NEW" is 8 bytes, the NUL 1 and "X.TXT" 5. The message is expected to
  // show that byte as a backslash and a zero.
  const FailureCase cases[] = {
      {"no argument and no QXLST.CFG", "", {}, {}, 1, noCfg + "QXLST.CFG", {}},
      {"named configuration missing", job, {}, {"NOPE.CFG"}, 1,
       noCfg + "NOPE.CFG", {}},
      {"configuration path kept unchanged", job, {}, {" QXLST.CFG"}, 1,
       noCfg + " QXLST.CFG", {}},
      {"empty argument", job, {}, {""}, 1, noCfg, {}},
      {"an unknown option is a path", job, {}, {"--verbose"}, 1,
       noCfg + "--verbose", {}},
      {"configuration is a directory", job, {"CONF"}, {"CONF"}, 1,
       noCfg + "CONF", {}},
      // Read for ever, or as a file without keys.
      {"configuration is /dev/zero", job, {}, {"/dev/zero"}, 1,
       noCfg + "/dev/zero", {}},
      {"configuration is /dev/null", job, {}, {"/dev/null"}, 1,
       noCfg + "/dev/null", {}},
      {"upload list missing",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=NOPE.LST", "FILE=OUT.TXT"}), {}, {},
       3, noInput + "NOPE.LST", {}},
      {"empty INPUT=", Crlf({"SYSOP=S", "BBS=B", "INPUT=", "FILE=OUT.TXT"}),
       {}, {}, 3, noInput, {}},
      {"upload list is a directory",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=LISTS", "FILE=OUT.TXT"}), {"LISTS"},
       {}, 3, noInput + "LISTS", {}},
      {"credit file blocked by a directory", job, {kCreditFile}, {}, 5,
       "ERROR: Cannot write to Temporary File: QXLST151.$$$", {}},
      {"output is a directory", Config({"FILE=OUT"}), {"OUT"}, {}, 2,
       noOutput + "OUT", {kCreditFile}},
      // A slash at the end names a folder: no file is made under its name.
      {"output ends in a slash", Config({"FILE=NEW/"}), {}, {}, 2,
       noOutput + "NEW/", {kCreditFile}},
      {"output is a directory named with a slash", Config({"FILE=OUT/"}),
       {"OUT"}, {}, 2, noOutput + "OUT/", {kCreditFile}},
      {"output in a missing directory", Config({"FILE=NODIR/OUT.TXT"}), {},
       {}, 2, noOutput + "NODIR/OUT.TXT", {kCreditFile}},
      {"option glued to the path", Config({"FILE=OUT.TXT/COLOUR"}), {}, {}, 2,
       noOutput + "OUT.TXT/COLOUR", {kCreditFile}},
      {"NUL in the output's path",
       Config({std::string("FILE=NEW\0X.TXT", 14)}), {}, {}, 2,
       noOutput + "NEW\\0X.TXT", {kCreditFile}},
      {"FILE= alone", Config({"FILE="}), {}, {}, 2, noOutput, {kCreditFile}},
      {"FILE= then a blank", Config({"FILE= /ACK"}), {}, {}, 2, noOutput,
       {kCreditFile}},
      {"output is the upload list", Config({"FILE=UPLOADS.LST /COLOUR"}), {},
       {}, 2, noOutput + "UPLOADS.LST", {kCreditFile}},
      {"output is the upload list by another name",
       Config({"FILE=./UPLOADS.LST"}), {}, {}, 2, noOutput + "./UPLOADS.LST",
       {kCreditFile}},
      {"output is the configuration", Config({"FILE=QXLST.CFG"}), {}, {}, 2,
       noOutput + "QXLST.CFG", {kCreditFile}},
      {"output is the configuration by another name",
       Config({"FILE=CFGDIR/../QXLST.CFG"}), {"CFGDIR"}, {}, 2,
       noOutput + "CFGDIR/../QXLST.CFG", {kCreditFile}},
      {"output is the credit file", Config({"FILE=./QXLST151.$$$"}), {}, {},
       2, noOutput + "./QXLST151.$$$", {kCreditFile}},
      // A message is a joined text: 255 characters at most.
      {"long configuration path", job, {}, {"NOPE/" + std::string(295, 'C')},
       1, noCfg + "NOPE/" + std::string(255 - noCfg.size() - 5, 'C'), {}},
      {"long output path", Config({"FILE=NODIR/" + std::string(290, 'O')}),
       {}, {}, 2,
       noOutput + "NODIR/" + std::string(255 - noOutput.size() - 6, 'O'),
       {kCreditFile}},
      {"second job fails after the first listed",
       Config({"FILE=GOOD.TXT", "FILE=OUT"}), {"OUT"}, {}, 2,
       noOutput + "OUT", {"GOOD.TXT", kCreditFile}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.Put("UPLOADS.LST", kUploads);
    // An empty config means that no file is written at all, which is not the same as writing an
    // empty file. That second case needs a table that always writes the file, as
    // ConfigurationHeader does.
    if (!c.config.empty()) board.Put("QXLST.CFG", c.config);
    for (const std::string& d : c.dirs) MakeDir(board / d);
    RunResult result = board.Run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(LastLine(result.output), c.lastLine);
    // The row's own folders were there before the run and must outlive it, so they are added here
    // and do not belong in leftBehind. Since the whole directory is compared, a stray temporary
    // file fails the row as well.
    Names expected = c.leftBehind;
    expected.insert(expected.end(), c.dirs.begin(), c.dirs.end());
    EXPECT_EQ(ListDir(board.path()), board.With(expected));
    // The existence test keeps a missing file from being read after the comparison above has
    // already failed. The last row tells most: GOOD.TXT has been listed with its uploader, and the
    // credit file must still be empty when the second job fails.
    if (c.status == 2 && FileExists(board / kCreditFile)) {
      // Left as the failing job found it: nobody has been credited yet.
      EXPECT_EQ(ReadFile(board / kCreditFile), "");
    }
  }
}

// A run that ends with status 1, 2 or 3 says on standard error, in one
// line, what to mend: a cron mail shows it, where the exit screen is lost.
struct CauseCase {
  const char* name;
  std::string config;  // empty: no configuration file is written
  Names dirs;
  int status;
  std::string cause;   // the line after "qxlst: ", or how it begins
  // The default lets most rows leave it out. A row that sets it names a device under /dev, and the
  // loop uses that to decide which rows cannot run on Windows.
  std::string args = "";  // shell words after the program's name
};

// Standard output is thrown away and standard error is caught in a file inside the board, so this
// test looks at the cause line alone. What stays in the directory is checked by the tests around
// it.
TEST(RunSpine, FailuresSayWhyOnStandardError) {
  const std::string header = "BBS=B\r\nINPUT=UPLOADS.LST\r\n";
  // A file of LF line ends that one CR LF turns into a file of CR line
  // ends, its first lines into one; the second past the reader's first
  // 64 KiB, so that the lines before it are counted again.
  const std::string lfLines =
      "SYSOP=S\nBBS=B\nINPUT=UPLOADS.LST\nFILE=OUT.TXT\n";
  // Each added line is 2 + 60 + 1 = 63 bytes, so 1200 of them make 75,600 bytes, past 64 KiB. With
  // the four lines before them, the line that ends in CR LF is number 4 + 1200 + 1 = 1205, as the
  // row expects.
  std::string manyLfLines = lfLines;
  for (int i = 0; i < 1200; ++i) {
    manyLfLines += "; " + std::string(60, '-') + "\n";
  }
  // Shared by both rows, which put the line number in front. Read with CR line ends, the first LF
  // lines form one long line that starts with SYSOP=. That key is therefore found, and BBS= is the
  // first one reported missing.
  const std::string crModeCause =
      " ends in CR, so its lines that end in LF alone run together";
  // The doubled backslash stands for the two printed characters \0, not for a NUL. Three rows
  // share this text, because a listing, a JSON file and a packet's folder are to be refused in the
  // same words.
  const std::string nulCause =
      "the FILE= path NEW\\0X.TXT holds a NUL byte (shown as \\0), which no "
      "file name can";
  const std::string device =
      "it is a terminal or another character device, not a file";
  // The cause is compared as a beginning, so a row may stop before a reason worded by the system,
  // as the one for a directory does. In the row with the cut FILE= line the path OUT.TXT is
  // complete and the cut falls in what follows it, yet the job must still be refused.
  const CauseCase cases[] = {
      {"no configuration", "", {}, 1,
       "cannot open the configuration file QXLST.CFG: No such file or "
       "directory"},
      {"configuration is a directory", "", {"QXLST.CFG"}, 1,
       "cannot open the configuration file QXLST.CFG: "},
      {"key in another case", "sysop=S\r\n" + header + "FILE=OUT.TXT\r\n",
       {}, 2,
       "QXLST.CFG has no SYSOP= line (line 1 has it in another case; keys "
       "count only in upper case)"},
      {"key after a blank", " SYSOP=S\r\n" + header + "FILE=OUT.TXT\r\n", {},
       2,
       "QXLST.CFG has no SYSOP= line (line 1 has it after a blank; keys count "
       "only at the start of a line)"},
      {"key missing", header + "FILE=OUT.TXT\r\n", {}, 2,
       "QXLST.CFG has no SYSOP= line before its first FILE= line"},
      {"no FILE= line", "SYSOP=S\r\n" + header, {}, 2,
       "QXLST.CFG has no FILE= line after its keys"},
      {"file= in another case", "SYSOP=S\r\n" + header + "file=OUT.TXT\r\n",
       {}, 2,
       "QXLST.CFG has no FILE= line after its keys (line 4 has it in another "
       "case; keys count only in upper case)"},
      {"upload list missing", Crlf({"SYSOP=S", "BBS=B", "INPUT=NOPE.LST",
                                    "FILE=OUT.TXT"}),
       {}, 3,
       "cannot open the upload list NOPE.LST: No such file or directory"},
      {"empty INPUT=", Crlf({"SYSOP=S", "BBS=B", "INPUT=", "FILE=OUT.TXT"}),
       {}, 3, "INPUT= names no file"},
      {"cut INPUT=", Crlf({"SYSOP=S", "BBS=B", "INPUT=" + std::string(300, 'P'),
                           "FILE=OUT.TXT"}),
       {}, 3,
       "the INPUT= line is longer than 255 characters and was cut, so it "
       "names another file"},
      {"listing in a missing directory", Config({"FILE=NODIR/OUT.TXT"}), {}, 2,
       "cannot create the listing NODIR/OUT.TXT: No such file or directory"},
      {"listing is the upload list", Config({"FILE=UPLOADS.LST"}), {}, 2,
       "the listing UPLOADS.LST is the upload list, the configuration or the "
       "credit file"},
      {"FILE= alone", Config({"FILE="}), {}, 2, "a FILE= line names no file"},
      {"cut FILE= line", Config({"FILE=OUT.TXT " + std::string(300, '/')}), {},
       2,
       "the FILE= line of OUT.TXT is longer than 255 characters and was cut"},
      {"job that cannot be done", Config({"FILE=NEWS.XML /ATOM"}), {}, 2,
       "the job FILE=NEWS.XML cannot be done: /ATOM needs URL= in the "
       "configuration"},
      {"one CR LF after LF line ends", lfLines + "; a comment\r\n", {}, 2,
       "QXLST.CFG has no BBS= line; it is read with CR line ends because "
       "line 5" + crModeCause},
      {"one CR LF after 64 KiB of LF line ends", manyLfLines + "; end\r\n", {},
       2,
       "QXLST.CFG has no BBS= line; it is read with CR line ends because "
       "line 1205" + crModeCause},
      {"NUL in a listing's path", Config({std::string("FILE=NEW\0X.TXT", 14)}),
       {}, 2, nulCause},
      {"NUL in a JSON file's path",
       Config({std::string("FILE=NEW\0X.TXT /JSON", 20)}), {}, 2, nulCause},
      {"NUL in a packet's folder",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST", "ADDRESS=2:301/1",
             std::string("FILE=NEW\0X.TXT /PKT=FILES", 25)}),
       {}, 2, nulCause},
      {"configuration is /dev/zero", "", {}, 1,
       "cannot open the configuration file /dev/zero: " + device, "/dev/zero"},
      {"configuration is /dev/null", "", {}, 1,
       "cannot open the configuration file /dev/null: " + device, "/dev/null"},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.args.empty() &&
        SkipCaseOnWindows(c.name, "Windows has no /dev for a configuration")) {
      continue;
    }
    Board board;
    board.Put("UPLOADS.LST", kUploads);
    if (!c.config.empty()) board.Put("QXLST.CFG", c.config);
    for (const std::string& d : c.dirs) MakeDir(board / d);
    // An empty args only leaves a blank before the redirection. The shell runs in the board's
    // directory, so qxlst.err lands there and can be read back through the board.
    RunResult run = RunShell(board.path(), ProgramCommand() + " " + c.args +
                                               " >/dev/null 2>qxlst.err");
    EXPECT_EQ(run.status, c.status);
    const std::string err = ReadFile(board / "qxlst.err");
    // Wine may add lines of its own.
    Names ours;
    // Splits the text at LF. The step is at the bottom: end + 1 skips the line end, and for a last
    // line without one, end is the size, so at passes it and the loop stops. For "a\nqxlst: b\n"
    // it sees "a" and "qxlst: b", and keeps "b".
    for (std::size_t at = 0; at < err.size();) {
      std::size_t end = err.find('\n', at);
      if (end == std::string::npos) end = err.size();
      std::string line = err.substr(at, end - at);
      if (line.starts_with("qxlst: ")) ours.push_back(line.substr(7));
      at = end + 1;
    }
    // Requires exactly one line from the program, so a second message fails as much as none. It
    // has to be an ASSERT because ours[0] is read next, and it ends the whole test, including the
    // rows still to come.
    ASSERT_EQ(ours.size(), 1u) << err;
    EXPECT_TRUE(ours[0].starts_with(c.cause)) << ours[0];
  }
  // On a terminal the exit screen clears it first: the cause comes after.
  Board terminal;
  // The board is complete and valid, so the missing NOPE.CFG is the one thing wrong in this run.
  terminal.PutStandard({"FILE=OUT.TXT"});
  RunResult shown =
      RunOnTerminal(terminal.path(), ProgramCommand() + " NOPE.CFG");
  // rfind takes the last screen clearing, since a run may clear more than once and text printed
  // before the last one would be wiped from view.
  const std::size_t cleared = shown.output.rfind("\x1b[2J");
  const std::size_t cause =
      shown.output.find("qxlst: cannot open the configuration file NOPE.CFG");
  // Both positions must be real before they are compared. npos is the largest value of its type,
  // so a message that was not found would otherwise count as coming after the clearing.
  ASSERT_NE(cleared, std::string::npos) << shown.output;
  ASSERT_NE(cause, std::string::npos) << shown.output;
  EXPECT_GT(cause, cleared);
  // A good night says nothing there.
  Board good;
  good.PutStandard({"FILE=OUT.TXT"});
  RunResult run =
      RunShell(good.path(), ProgramCommand() + " >/dev/null 2>qxlst.err");
  EXPECT_EQ(run.status, 0);
  // Looks for the program's prefix and does not ask for an empty file, since other lines may stand
  // there, such as those that Wine adds.
  EXPECT_EQ(ReadFile(good / "qxlst.err").find("qxlst: "), std::string::npos);
}

// ---------------------------------------------------------------------------
// The configuration header.

struct HeaderCase {
  const char* name;
  std::string config;
  int status;
  std::string lastLine;
};

// Checks which lines count as header keys and where the header ends. Each accepted form ends with
// status 0 and a listing. A key that is missing or not recognised gives status 2, and a header
// that is complete but names an upload list that cannot be opened gives status 3.
TEST(RunSpine, ConfigurationHeader) {
  const std::string ok = "Returning to OS";
  const std::string bad = "ERROR: Incorrect config file";
  const std::string noInput = "ERROR: Cannot open Input File: ";
  const std::string kFile = "FILE=OUT.TXT";
  // The two rows with INPUT= twice belong together: with NOPE.LST first the run succeeds, so a
  // name is not opened when it is read but after the whole header is known. In the long row the
  // message prefix has 31 characters, so 255 - 31 = 224 P's are shown, fewer than the 249 that the
  // line keeps.
  const HeaderCase cases[] = {
      {"keys in any order among other lines",
       Crlf({"; Test BBS", "INPUT=UPLOADS.LST", "", "BBS=B", "REM x",
             "SYSOP=S", kFile}),
       0, ok},
      {"lower-case key", Crlf({"sysop=S", "BBS=B", "INPUT=UPLOADS.LST", kFile}),
       2, bad},
      {"key after a blank",
       Crlf({" SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST", kFile}), 2, bad},
      {"BBS= missing", Crlf({"SYSOP=S", "INPUT=UPLOADS.LST", kFile}), 2, bad},
      {"INPUT= missing", Crlf({"SYSOP=S", "BBS=B", kFile}), 2, bad},
      {"empty file", "", 2, bad},
      {"no FILE= line", Crlf({"SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST"}), 2,
       bad},
      {"lower-case file= does not end the header",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST", "file=OUT.TXT"}), 2,
       bad},
      {"header key only after FILE=",
       Crlf({"BBS=B", "INPUT=UPLOADS.LST", kFile, "SYSOP=S"}), 2, bad},
      {"Ctrl-Z before the FILE= line",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST"}) + "\x1A" +
           Crlf({kFile}),
       2, bad},
      {"first FILE= line is the last line, no line end",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST"}) + kFile, 0, ok},
      {"first FILE= line is the last line", Config({kFile}), 0, ok},
      {"SYSOP= alone", Crlf({"SYSOP=", "BBS=B", "INPUT=UPLOADS.LST", kFile}),
       0, ok},
      {"BBS= alone", Crlf({"SYSOP=S", "BBS=", "INPUT=UPLOADS.LST", kFile}), 0,
       ok},
      {"last INPUT= wins",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=NOPE.LST", "INPUT=UPLOADS.LST", kFile}),
       0, ok},
      {"last INPUT= wins, missing",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST", "INPUT=NOPE.LST", kFile}),
       3, noInput + "NOPE.LST"},
      {"INPUT= keeps trailing blanks",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=UPLOADS.LST ", kFile}), 3,
       noInput + "UPLOADS.LST "},
      {"INPUT= keeps leading blanks",
       Crlf({"SYSOP=S", "BBS=B", "INPUT= UPLOADS.LST", kFile}), 3,
       noInput + " UPLOADS.LST"},
      // The line keeps 255 characters, the value 249 of them, and the
      // message, a joined text, 255 in all.
      {"a long INPUT= line is cut to 255",
       Crlf({"SYSOP=S", "BBS=B", "INPUT=" + std::string(300, 'P'), kFile}), 3,
       noInput + std::string(255 - noInput.size(), 'P')},
      {"LF line ends", "SYSOP=S\nBBS=B\nINPUT=UPLOADS.LST\nFILE=OUT.TXT\n", 0,
       ok},
      {"LF line ends, CR after a Ctrl-Z",
       "SYSOP=S\nBBS=B\nINPUT=UPLOADS.LST\nFILE=OUT.TXT\n\x1A\r\n", 0, ok},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The string_view makes this a comparison of characters, where two const char pointers would
    // compare addresses. The text has to match the row's name exactly, so renaming the row means
    // changing it here too.
    if (std::string_view(c.name) == "INPUT= keeps trailing blanks" &&
        SkipCaseOnWindows(c.name, "Windows drops trailing blanks from file "
                                  "names: \"UPLOADS.LST \" opens UPLOADS.LST")) {
      continue;
    }
    Board board;
    board.Put("UPLOADS.LST", kUploads);
    board.Put("QXLST.CFG", c.config);
    RunResult result = board.Run();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(LastLine(result.output), c.lastLine);
    // A failure in the header must leave nothing new, not even the credit file. That sets these
    // status 2 runs apart from those where a listing could not be opened.
    EXPECT_EQ(ListDir(board.path()),
              board.With(c.status == 0 ? Names{"OUT.TXT"} : Names{}));
  }
}

// ---------------------------------------------------------------------------
// Job lines.

struct Listing {
  std::string path;
  Style style;
  bool thanks;
};

struct JobCase {
  const char* name;
  std::string jobs;  // the configuration's bytes after the header
  Names dirs;
  // What must be on disk at the end, not one entry per job: SAME.TXT is written by two jobs and
  // appears once, in the style of the second and without the thanks that the first asked for.
  std::vector<Listing> listings;
};

TEST(RunSpine, JobLines) {
  const JobCase cases[] = {
      {"FILE=OUT.TXT /COLOUR", Crlf({"FILE=OUT.TXT /COLOUR"}), {},
       {{"OUT.TXT", Style::kColour, false}}},
      {"FILE=NEW.TXT /ACK/MESS", Crlf({"FILE=NEW.TXT /ACK/MESS"}), {},
       {{"NEW.TXT", Style::kMessage, true}}},
      {"no options", Crlf({"FILE=PLAIN.TXT"}), {},
       {{"PLAIN.TXT", Style::kPlain, false}}},
      {"colour wins over message", Crlf({"FILE=C.TXT /MESS /COLOUR /ACK"}), {},
       {{"C.TXT", Style::kColour, true}}},
      {"options are case-sensitive", Crlf({"FILE=LOW.TXT /colour /ack /mess"}),
       {}, {{"LOW.TXT", Style::kPlain, false}}},
      {"options count inside the path",
       Crlf({"FILE=SUB/COLOUR.TXT", "FILE=SUB/ACK/MESS.TXT"}), {"SUB", "SUB/ACK"},
       {{"SUB/COLOUR.TXT", Style::kColour, false},
        {"SUB/ACK/MESS.TXT", Style::kMessage, true}}},
      {"the path ends at the first blank",
       Crlf({"FILE=A.TXT B.TXT /MESS", "FILE=TWO.TXT  /ACK"}), {},
       {{"A.TXT", Style::kMessage, false}, {"TWO.TXT", Style::kPlain, true}}},
      {"several jobs, the last without line end, others skipped",
       Crlf({"FILE=ONE.TXT /ACK", "", "; a comment", "FILES=NOT1.TXT",
             "file=NOT2.TXT", " FILE=NOT3.TXT", "SYSOP=LATE"}) +
           "FILE=TWO.TXT /COLOUR",
       {},
       {{"ONE.TXT", Style::kPlain, true}, {"TWO.TXT", Style::kColour, false}}},
      {"Ctrl-Z ends the job lines",
       Crlf({"FILE=ONE.TXT"}) + "\x1A" + Crlf({"FILE=TWO.TXT"}), {},
       {{"ONE.TXT", Style::kPlain, false}}},
      {"skipped lines after the last job", Crlf({"FILE=ONE.TXT", "; end", ""}),
       {}, {{"ONE.TXT", Style::kPlain, false}}},
      {"the same listing twice: the last job wins",
       Crlf({"FILE=SAME.TXT /COLOUR /ACK", "FILE=SAME.TXT /MESS"}), {},
       {{"SAME.TXT", Style::kMessage, false}}},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.Put("UPLOADS.LST", kUploads);
    // The jobs are appended as raw bytes and not passed to Config, so that a row decides for
    // itself about the last line end and about a Ctrl-Z between lines.
    board.Put("QXLST.CFG", Config({}) + c.jobs);
    for (const std::string& d : c.dirs) MakeDir(board / d);
    RunResult result = board.Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(LastLine(result.output), "Returning to OS");
    Names top;
    // Reduces a path to its top-level name, since only that appears in the board's directory:
    // "SUB/ACK" becomes "SUB". Without a slash, find gives npos and substr keeps the whole name.
    // Repeated names do no harm, as With drops them.
    for (const std::string& d : c.dirs) top.push_back(d.substr(0, d.find('/')));
    for (const Listing& l : c.listings) {
      SCOPED_TRACE(l.path);
      top.push_back(l.path.substr(0, l.path.find('/')));
      // An ASSERT, because the style and thanks checks below need a file to read. The two traces
      // name the row and the listing.
      ASSERT_TRUE(FileExists(board / l.path));
      std::string bytes = ReadFile(board / l.path);
      EXPECT_EQ(StyleOf(bytes), l.style);
      EXPECT_EQ(HasThanks(bytes), l.thanks);
    }
    EXPECT_EQ(ListDir(board.path()), board.With(top));
  }
}

// ---------------------------------------------------------------------------
// Arguments.

TEST(RunSpine, ConfigurationPathFromTheArguments) {
  // Each configuration writes a listing of its own name, so the listing found tells which one was
  // read. The third row shows that the first argument alone decides: neither the second path nor
  // --help after it has an effect.
  const struct {
    Names args;
    std::string listing;
  } cases[] = {
      {{}, "DEFAULT.TXT"},
      {{"OTHER.CFG"}, "OTHER.TXT"},
      {{"OTHER.CFG", "QXLST.CFG", "--help"}, "OTHER.TXT"},
      {{"sub/../OTHER.CFG"}, "OTHER.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
    Board board;
    board.Put("UPLOADS.LST", kUploads);
    board.Put("QXLST.CFG", Config({"FILE=DEFAULT.TXT"}));
    board.Put("OTHER.CFG", Config({"FILE=OTHER.TXT"}));
    // The path sub/../OTHER.CFG needs this folder to exist, because the system resolves sub before
    // it goes back up.
    MakeDir(board / "sub");
    RunResult result = board.Run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(LastLine(result.output), "Returning to OS");
    EXPECT_EQ(ListDir(board.path()), board.With({"sub", c.listing}));
  }
}

// A pipe or a FIFO is read once, as it comes; a terminal is refused, as a
// character device, whose reading need not end.
TEST(RunSpine, ConfigurationFromAPipeButNotFromATerminal) {
  SKIP_ON_WINDOWS("Windows has no /dev/stdin, FIFOs or pseudo-terminals");
  const std::string program = ProgramCommand();
  const std::string ok = "Returning to OS";
  // In the FIFO row the writer runs in the background, because opening a FIFO to write waits until
  // someone opens it to read. In the foreground, cat would block and the program would never
  // start.
  const struct {
    const char* name;
    std::string command;
    bool terminal;  // on a pseudo-terminal, which is standard input too
    int status;
    std::string line;  // one line of the output
  } cases[] = {
      {"a pipe", "cat QXLST.CFG | " + program + " /dev/stdin", false, 0, ok},
      {"a file as standard input", program + " /dev/stdin <QXLST.CFG", false, 0,
       ok},
      {"a FIFO",
       "mkfifo CFG.FIFO && { cat QXLST.CFG >CFG.FIFO & } && " + program +
           " CFG.FIFO",
       false, 0, ok},
      {"a pipe of LF line ends and one CR LF",
       "cat MIXED.CFG | " + program + " /dev/stdin", false, 2,
       "qxlst: /dev/stdin has no BBS= line; it is read with CR line ends "
       "because line 5 ends in CR, so its lines that end in LF alone run "
       "together"},
      {"a terminal", program + " /dev/stdin", true, 1,
       "qxlst: cannot open the configuration file /dev/stdin: it is a "
       "terminal or another character device, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.PutStandard({"FILE=OUT.TXT"});
    board.Put("MIXED.CFG", "SYSOP=S\nBBS=B\nINPUT=UPLOADS.LST\nFILE=OUT.TXT\n"
                           "; a comment\r\n");
    // 2>&1 joins the two streams, so one search finds either the closing line on standard output
    // or the cause on standard error.
    RunResult result = c.terminal ? RunOnTerminal(board.path(), c.command)
                                  : RunShell(board.path(), c.command + " 2>&1");
    EXPECT_EQ(result.status, c.status);
    // The line end is part of the search, so the expected text has to run to the end of its line.
    // A terminal turns each LF into CR LF on output, hence the two forms.
    EXPECT_NE(result.output.find(c.line + (c.terminal ? "\r\n" : "\n")),
              std::string::npos)
        << result.output;
    EXPECT_EQ(FileExists(board / "OUT.TXT"), c.status == 0);
    board.ExpectInputsUnchanged();
  }
}

// The board is ready for a normal run, so a program that went on after printing its help would
// leave OUT.TXT and fail the directory check. "qxlst 1." stops before the minor version, which may
// change without touching this test.
TEST(RunSpine, HelpAndVersionDoNotRun) {
  const struct {
    std::string arg;
    Names mentions;
  } cases[] = {
      {"--help", {"QXLST.CFG", "SYSOP=", "BBS=", "INPUT=", "FILE=", "/COLOUR",
                  "/ACK", "/MESS", "255"}},
      {"-h", {"QXLST.CFG", "FILE="}},
      {"--version", {"qxlst 1."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    Board board;
    board.PutStandard({"FILE=OUT.TXT"});
    RunResult result = board.Run({c.arg});
    EXPECT_EQ(result.status, 0);
    for (const std::string& word : c.mentions) {
      EXPECT_NE(result.output.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(result.output.find("Now processing file"), std::string::npos);
    EXPECT_EQ(ListDir(board.path()), board.With({}));
  }
}

// ---------------------------------------------------------------------------
// The normal road and file lifetimes.

TEST(RunSpine, NormalRunLogsItsJobsAndLeavesNoCreditFile) {
  Board board;
  board.PutStandard({"FILE=A.TXT /ACK", "FILE=B.TXT /COLOUR /ACK"});
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(LastLine(result.output), "Returning to OS");
  EXPECT_EQ(ListDir(board.path()), board.With({"A.TXT", "B.TXT"}));
  // The LF in each string makes sure that nothing follows the name on its line.
  for (std::string_view line :
       {"Now processing file: A.TXT\n", "Now processing file: B.TXT\n",
        "Now Accessing Area: Utilities\n"}) {
    EXPECT_NE(result.output.find(line), std::string::npos) << line;
  }
  // The exit screen's frame, translated from CP437 to UTF-8 ("╔").
  EXPECT_NE(result.output.find("\xE2\x95\x94"), std::string::npos);
  EXPECT_EQ(result.output.find('\xC9'), std::string::npos);
}

TEST(RunSpine, UploadListWithoutEntries) {
  const struct {
    const char* name;
    std::string uploads;
  } cases[] = {
      {"empty file", ""},
      {"preamble only", Crlf({"Test board upload report", ""})},
      {"areas without files",
       Crlf({"report", kSeparator, "  Empty area", "", "File Name", "====", "",
             kSeparator, "  Another", "", "File Name", "====", ""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.Put("UPLOADS.LST", c.uploads);
    board.Put("QXLST.CFG", Config({"FILE=A.TXT /ACK", "FILE=B.TXT /COLOUR"}));
    // Written without Put on purpose: the old listing has to disappear, and Put would demand it
    // back unchanged.
    WriteFile(board / "A.TXT", "an old listing\r\n");  // truncated, then gone
    RunResult result = board.Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(LastLine(result.output), "Returning to OS");
    // The second job must be reached although the first one found nothing to list. An empty
    // listing is not an error and does not end the run.
    EXPECT_NE(result.output.find("Now processing file: B.TXT"),
              std::string::npos);
    EXPECT_EQ(ListDir(board.path()), board.With({}));
  }
}

// A device is written but never deleted, listed or not. As root a private
// copy of /dev/null stands in, so that a fault cannot remove the real one.
TEST(RunSpine, ListingOnANullDevice) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "nothing listed" : "one file listed");
    Board board;
    std::string device = "/dev/null";
    // An ordinary user cannot remove entries from /dev, so the real device serves there. Root
    // could, and gets a node inside the board.
    if (geteuid() == 0) {
      device = board / "NULLDEV";
      // Root in a container may lack the right to make device nodes. GTEST_SKIP returns from the
      // whole test, so the second round is left out too.
      if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a null device as root";
      }
    }
    board.Put("UPLOADS.LST", empty ? "" : kUploads);
    board.Put("QXLST.CFG", Config({"FILE=" + device + " /ACK"}));
    RunResult result = board.Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(LastLine(result.output), "Returning to OS");
    struct stat st;
    // Checks that the path still names a character device. Existence alone would not do, since a
    // run that replaced the device with an ordinary file would pass.
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_FALSE(FileExists(board / kCreditFile));
  }
}

// ---------------------------------------------------------------------------
// Runs that the test steers while they go.

// An upload list of many areas: off a terminal the run logs one line per
// area, so a standard output that nobody reads holds it inside the walk.
std::string ManyAreas(int areas) {
  // An area adds 6 + 3 = 9 lines, so 20000 areas make 180,002 lines. Each logs at least the 34
  // bytes of "Now Accessing Area: Area number 0" and its LF, about 680,000 in all. That is far
  // more than the 64 KiB a Linux pipe holds by default, so the run blocks before the walk ends.
  std::vector<std::string> lines = {"Test board upload report", ""};
  for (int i = 0; i < areas; ++i) {
    lines.insert(lines.end(), {kSeparator, "  Area number " + std::to_string(i),
                               "", "File Name", std::string(79, '='), ""});
    lines.insert(lines.end(),
                 {"ARJ275.ZIP        312,874 2026-12-15    ARJ archiver",
                  "                KARI NORDMANN           with docs", ""});
  }
  return Crlf(lines);
}

// The names that a listing's temporary file may have, in dir.
bool HasTemporaryFile(const std::string& dir) {
  for (const std::string& name : ListDir(dir)) {
    // rfind with position 0 can match only at the start of the name, so this is a test for the
    // prefix and not a search.
    if (name.rfind(".qxlst-", 0) == 0) return true;
  }
  return false;
}

TEST(RunSpine, CtrlCEndsWith255RemovingTheUnfinishedListing) {
  Board board;
  board.Put("QXLST.CFG", Config({"FILE=OUT.TXT"}));
  board.Put("UPLOADS.LST", ManyAreas(20000));
  // Given through Put, so yesterday's listing counts as an input whose bytes must survive. This
  // works because the new listing grows under a temporary name and does not touch OUT.TXT until it
  // is finished.
  board.Put("OUT.TXT", "yesterday's listing\r\n");
  Child child = Start(board.path(), Stdout::kStalledPipe);
  // The temporary file shows that the job has begun, and the stalled pipe keeps it from ending. A
  // signal sent earlier could arrive before there is an unfinished listing to remove.
  EXPECT_TRUE(WaitUntil(child, [&] { return HasTemporaryFile(board.path()); }));
  // The guard matters: kill with pid 0 signals the caller's whole process group, and -1 every
  // process it may signal, the test itself among them.
  if (child.pid > 0) kill(child.pid, SIGINT);
  Finish(child);
  // Signal 0 with status 255 means that the program caught the interrupt and exited by itself. Had
  // SIGINT killed it, the signal would be set instead.
  EXPECT_EQ(child.signal, 0);
  EXPECT_EQ(child.status, 255);
  // Yesterday's listing stands; the credit file stays on this road.
  EXPECT_EQ(ListDir(board.path()), board.With({kCreditFile}));
  board.ExpectInputsUnchanged();
}

// Deleting the credit file behind the run's back while the walk is held
// makes reopening it fail.
TEST(RunSpine, CreditFileThatCannotBeReopened) {
  Board board;
  // /ACK asks for the thanks section, which is what sends the program back to the credit file
  // after the walk.
  board.Put("QXLST.CFG", Config({"FILE=OUT.TXT /ACK"}));
  board.Put("UPLOADS.LST", ManyAreas(20000));
  board.Put("OUT.TXT", "yesterday's listing\r\n");
  Child child = Start(board.path(), Stdout::kStalledPipe);
  EXPECT_TRUE(WaitUntil(child, [&] { return HasTemporaryFile(board.path()); }));
  // Must happen while the stalled pipe still holds the run, before the drain below lets it go on.
  // The result 0 also proves that the credit file was there at that moment. A file already open
  // stays usable after unlink, so the loss shows only when it is opened again by name.
  EXPECT_EQ(unlink((board / kCreditFile).c_str()), 0);
  std::string log = DrainAndFinish(child);  // the walk ends, then the thanks
  EXPECT_EQ(child.status, 6);
  EXPECT_EQ(LastLine(log),
            "ERROR: Cannot re-open Temporary File: QXLST151.$$$");
  // The unfinished listing is gone and yesterday's is left as it was.
  EXPECT_EQ(ListDir(board.path()), board.With({}));
  board.ExpectInputsUnchanged();
}

// Console output is best effort: the listings and the status are those of
// a run whose output is read.
TEST(RunSpine, UnwritableStandardOutputChangesNothing) {
  const std::vector<std::string> jobs = {"FILE=A.TXT /ACK",
                                         "FILE=B.TXT /COLOUR /ACK"};
  Board reference;
  reference.PutStandard(jobs);
  // Fatal, because without a good reference run the comparisons below would prove nothing.
  ASSERT_EQ(reference.Run().status, 0);

  const struct {
    const char* name;
    Stdout mode;
  } modes[] = {
      {"closed", Stdout::kClosed},
      {"all three closed", Stdout::kAllClosed},
      {"pipe without reader", Stdout::kReaderGone},
      {"full", Stdout::kFull},
  };
  // Each mode takes away the console in its own way. With descriptors 0 to 2 closed, the next
  // files opened receive those numbers, so console text could end up inside a listing. The byte
  // comparison with the reference would show it.
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    if (m.mode == Stdout::kAllClosed &&
        SkipCaseOnWindows(m.name, "Wine takes the closed descriptors 0 to 2 "
                                  "for its own connections")) {
      continue;
    }
    Board board;
    board.PutStandard(jobs);
    Child child = Start(board.path(), m.mode);
    Finish(child);
    // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default. Signal
    // 0 shows that the run outlived it.
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(ListDir(board.path()), board.With({"A.TXT", "B.TXT"}));
    for (const char* name : {"A.TXT", "B.TXT"}) {
      EXPECT_TRUE(SameBytes(ReadFile(reference / name), ReadFile(board / name)))
          << name;
    }
    board.ExpectInputsUnchanged();

    // The same mode with a run that fails: the missing upload list must still give status 3,
    // although the message may have nowhere to go. A lost console must not change a failure's
    // status either.
    Board failing;
    failing.Put("QXLST.CFG", Config({"FILE=A.TXT"}));  // no upload list
    Child failed = Start(failing.path(), m.mode);
    Finish(failed);
    EXPECT_EQ(failed.status, 3);
    EXPECT_EQ(ListDir(failing.path()), failing.With({}));
  }
}

// ---------------------------------------------------------------------------
// On a terminal, through script(1), which gives the run a pseudo-terminal.

// True when the output sets a colour or attribute (ESC [ digits ; m).
bool HasSgr(std::string_view out) {
  // Walks over each ESC [ and skips the digits and semicolons after it; the next character names
  // the command. "\x1b[95m" stops at m and counts, "\x1b[8;1H" stops at H and does not. A sequence
  // cut off by the end of the text gives npos and is passed over.
  for (std::size_t at = out.find("\x1b["); at != std::string_view::npos;
       at = out.find("\x1b[", at + 1)) {
    std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string_view::npos && out[end] == 'm') return true;
  }
  return false;
}

// command -v is the shell's own lookup and ends with status 0 when it finds the program. The
// directory does not matter here, so the root serves.
bool HaveScript() {
  return RunShell("/", "command -v script >/dev/null").status == 0;
}

TEST(RunSpine, TerminalEscapes) {
  if (!HaveScript()) GTEST_SKIP() << "script (util-linux) is not installed";
  // env -u removes a NO_COLOR inherited from whoever runs the tests, which would otherwise decide
  // the result. An empty value counts as not set, so that row keeps its colours. NO_COLOR=1 takes
  // away the colours but leaves cursor movement and clearing, while a dumb terminal gets no
  // escapes at all.
  const struct {
    const char* name;
    std::string env;
    bool escapes;
    bool colours;
  } cases[] = {
      {"terminal", "env -u NO_COLOR TERM=xterm", true, true},
      {"empty NO_COLOR", "env NO_COLOR= TERM=xterm", true, true},
      {"NO_COLOR", "env NO_COLOR=1 TERM=xterm", true, false},
      {"TERM=dumb", "env -u NO_COLOR TERM=dumb", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.PutStandard({"FILE=A.TXT /ACK"});
    // Goes around Board::Run, which would fail on the escapes wanted here, so the check of the
    // inputs follows by hand.
    RunResult result =
        RunOnTerminal(board.path(), c.env + " " + ProgramCommand());
    board.ExpectInputsUnchanged();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ListDir(board.path()), board.With({"A.TXT"}));
    const std::string& out = result.output;
    EXPECT_NE(out.find("Returning to OS"), std::string::npos);
    // Compares two truth values, so the row for the dumb terminal fails on a stray escape just as
    // the others fail when there is none.
    EXPECT_EQ(out.find('\x1b') != std::string::npos, c.escapes);
    if (c.escapes) {
      EXPECT_NE(out.find("\x1b[2J"), std::string::npos);    // clear screen
      EXPECT_NE(out.find("\x1b[8;1H"), std::string::npos);  // row 8, column 1
      EXPECT_NE(out.find("\x1b[K"), std::string::npos);     // clear to end
    }
    EXPECT_EQ(HasSgr(out), c.colours);
    if (c.colours) {
      // The exit screen's DOS colours 13, 14, 11 and 12 as bright ANSI
      // magenta, yellow, cyan and red, and the colour of start-up restored.
      for (const char* code : {"\x1b[95m", "\x1b[93m", "\x1b[96m", "\x1b[91m",
                               "\x1b[0m"}) {
        // code + 1 steps over the ESC byte, so a failure prints "[95m" as text and does not
        // recolour the terminal that shows the test's output.
        EXPECT_NE(out.find(code), std::string::npos) << code + 1;
      }
    }
  }
}

}  // namespace

namespace {

// Creating the credit file truncates whatever has its name; when that is the
// upload list or the configuration itself, the run must refuse instead.
TEST(RunSpine, CreditFileNeverTruncatesTheSources) {
  const std::string message =
      "ERROR: Cannot write to Temporary File: QXLST151.$$$";
  {
    SCOPED_TRACE("upload list named like the credit file");
    Board board;
    // The credit file's name is used for an input here, so Run itself compares its bytes
    // afterwards, and With({}) expects the name to remain although the run made no credit file.
    board.Put(kCreditFile, kUploads);
    board.Put("QXLST.CFG", Crlf({"SYSOP=S", "BBS=B", "INPUT=QXLST151.$$$",
                                 "FILE=OUT.TXT"}));
    RunResult result = board.Run();
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(LastLine(result.output), message);
    EXPECT_EQ(ListDir(board.path()), board.With({}));
  }
  {
    SCOPED_TRACE("configuration named like the credit file");
    Board board;
    board.Put("UPLOADS.LST", kUploads);
    board.Put(kCreditFile, Config({"FILE=OUT.TXT"}));
    // The configuration no longer has the default name, so it must be passed as an argument. Both
    // blocks expect the same status 5 and message as when a directory blocks the credit file.
    RunResult result = board.Run({kCreditFile});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(LastLine(result.output), message);
    EXPECT_EQ(ListDir(board.path()), board.With({}));
  }
}

}  // namespace
