// The Windows build's own forms, end to end: the named-mutex lock held by
// another process (the helper qxlst_lock_holder.exe) or left abandoned,
// a killed run's temporary file, the credit file held by another program
// (qxlst_file_holder.exe), the NUL device, and paths with backslashes and
// drive letters. Each needs a Windows build (make test-windows) and is
// skipped against Linux's.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::Lines;
using Names = std::vector<std::string>;

#define SKIP_ON_LINUX()                                          \
  if (!TestingWindowsBuild())                                    \
  GTEST_SKIP() << "needs a Windows build (make test-windows)"

const char kWaiting[] = "Waiting for another qxlst run in this directory...";
const char kNoCreditFile[] =
    "ERROR: Cannot write to Temporary File: QXLST151.$$$";
const std::string kYesterday = "yesterday's listing\r\n";

// One area, "Paths", with one file, and the plain listing the rules give
// for it: the banner, the area header centred in 80 columns ("░▒▓█ Paths
// █▓▒░" is 15 characters: 32 blanks before, 33 after), the file line and
// the credit line.
std::string OneFileList() {
  return Crlf(fixture::Join(
      {fixture::Preamble(), fixture::AreaStart("Paths"),
       fixture::Entry("ARJ275.ZIP", "312,874", "ARJ archiver", "KARI NORDMANN")}));
}

std::string OneFileListing() {
  return Crlf(fixture::Join(
      {fixture::PlainBanner(),
       {"",
        fixture::Blanks(32) + fixture::kPlainFront + "Paths" +
            fixture::kPlainBack + fixture::Blanks(33),
        ""},
       {fixture::PlainFile("ARJ275.ZIP  ", "312k", "ARJ archiver ")},
       fixture::PlainCreditLine()}));
}

std::string Config(const std::string& input, const Lines& jobs) {
  Lines lines = {"SYSOP=" + std::string(fixture::kSysop), "BBS=Nordlys BBS",
                 "INPUT=" + input};
  lines.insert(lines.end(), jobs.begin(), jobs.end());
  return Crlf(lines);
}

// The directory as Windows names it under Wine: drive Z: is the root of
// the Unix file system.
std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

struct BackgroundRun {
  Child child;
  std::string log;
  std::string output() const { return ReadFile(log); }
};

BackgroundRun StartRun(const std::string& dir, Program program) {
  BackgroundRun run;
  run.log = dir + "-log";
  StartOptions options;
  options.program = program;
  options.logPath = run.log;
  run.child = Start(dir, Stdout::kToFile, options);
  return run;
}

TEST(WindowsLock, AnotherProcessHoldingTheDirectoryMakesTheRunGiveUp) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config("UPLOADS.LST", {"FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", OneFileList());
  WriteFile(dir / "OUT.TXT", kYesterday);
  LockHolder holder(dir.path());
  ASSERT_TRUE(holder.locked());
  BackgroundRun run = StartRun(dir.path(), Program::kShortPatience);
  Finish(run.child);
  std::string output = run.output();
  unlink(run.log.c_str());
  EXPECT_EQ(run.child.status, 5);
  EXPECT_NE(output.find(kWaiting), std::string::npos) << output;
  EXPECT_NE(output.find("qxlst: gave up after 2 seconds waiting for another "
                        "qxlst run in this directory\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(LastLine(output), kNoCreditFile);
  EXPECT_EQ(ListDir(dir.path()), (Names{"OUT.TXT", "QXLST.CFG", "UPLOADS.LST"}));
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"), kYesterday);
}

// Another name of the same directory (a link to it) is the same mutex.
TEST(WindowsLock, OneLockHoweverTheDirectoryIsReached) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "board"));
  ASSERT_EQ(symlink("board", (dir / "other-name").c_str()), 0);
  WriteFile(dir / "board/QXLST.CFG", Config("UPLOADS.LST", {"FILE=OUT.TXT"}));
  WriteFile(dir / "board/UPLOADS.LST", OneFileList());
  LockHolder holder(dir / "board");
  ASSERT_TRUE(holder.locked());
  BackgroundRun run = StartRun(dir / "other-name", Program::kShortPatience);
  Finish(run.child);
  std::string output = run.output();
  unlink(run.log.c_str());
  EXPECT_EQ(run.child.status, 5);
  EXPECT_EQ(LastLine(output), kNoCreditFile);
  EXPECT_EQ(ListDir(dir / "board"), (Names{"QXLST.CFG", "UPLOADS.LST"}));
}

// Many areas of one file each: a log longer than a pipe holds, so that a
// run whose output nobody reads stops inside its listing, holding the lock.
std::string ManyAreasList(int areas) {
  Lines list = fixture::Preamble();
  for (int i = 0; i < areas; ++i) {
    Lines area = fixture::Join(
        {fixture::AreaStart("Area " + std::to_string(i)),
         fixture::Entry("ARJ275.ZIP", "312,874", "ARJ archiver", "KARI NORDMANN")});
    list.insert(list.end(), area.begin(), area.end());
  }
  return Crlf(list);
}

// A holder that dies without releasing the mutex leaves it abandoned; the
// waiting run takes it as its own and holds it, so that a third process
// finds the directory locked.
TEST(WindowsLock, AbandonedLockIsTakenAndHeld) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config("UPLOADS.LST", {"FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", ManyAreasList(5000));
  auto started = [&] { return FileExists(dir / "QXLST151.$$$"); };
  LockHolder holder(dir.path());
  ASSERT_TRUE(holder.locked());
  Child run = Start(dir.path(), Stdout::kStalledPipe);
  // Waiting for the lock, the run has not made its credit file.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(started());
  holder.Kill();
  EXPECT_TRUE(WaitUntil(run, started));
  LockHolder second(dir.path());
  EXPECT_FALSE(second.locked());
  second.Kill();
  std::string output = DrainAndFinish(run);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(output.find(kWaiting), std::string::npos);
  EXPECT_EQ(LastLine(output), "Returning to OS");
  EXPECT_EQ(ListDir(dir.path()), (Names{"OUT.TXT", "QXLST.CFG", "UPLOADS.LST"}));
}

// What a temporary file's name says: ".qxlst-PID-BOOT-XXXXXX", the
// process and the boot that made it.
struct TemporaryName {
  std::string pid;
  std::string boot;
};

std::optional<TemporaryName> PartsOf(const std::string& name) {
  const std::size_t pidAt = 7, bootAt = name.find('-', pidAt) + 1;
  const std::size_t suffixAt = bootAt == 0 ? 0 : name.find('-', bootAt) + 1;
  if (name.rfind(".qxlst-", 0) != 0 || bootAt <= pidAt + 1 ||
      suffixAt != bootAt + 9 || name.size() != suffixAt + 6) {
    return std::nullopt;
  }
  return TemporaryName{name.substr(pidAt, bootAt - 1 - pidAt),
                       name.substr(bootAt, 8)};
}

// A run stopped inside its listing by a standard output that nobody reads,
// its temporary file made; and that file's name.
struct StalledRun {
  Child child;
  std::string temporary;
};

StalledRun StartStalledRun(const std::string& dir) {
  WriteFile(dir + "/QXLST.CFG", Config("UPLOADS.LST", {"FILE=OUT.TXT"}));
  WriteFile(dir + "/UPLOADS.LST", ManyAreasList(5000));
  StalledRun run;
  run.child = Start(dir, Stdout::kStalledPipe);
  WaitUntil(run.child, [&] {
    for (const std::string& name : ListDir(dir)) {
      if (name.rfind(".qxlst-", 0) == 0) run.temporary = name;
    }
    return !run.temporary.empty();
  });
  return run;
}

// Task Scheduler ends a task outright. The next run in the folder removes
// the killed run's temporary file (its process has ended, this boot); one
// of a process that still runs, or of another boot, stays.
TEST(WindowsTemporaries, KilledRunsFileGoesWithTheNextRun) {
  SKIP_ON_LINUX();
  ScratchDir board, other;
  StalledRun killed = StartStalledRun(board.path());
  StalledRun running = StartStalledRun(other.path());
  kill(killed.child.pid, SIGKILL);
  Finish(killed.child);
  const std::optional<TemporaryName> dead = PartsOf(killed.temporary);
  const std::optional<TemporaryName> live = PartsOf(running.temporary);
  ASSERT_TRUE(dead && live) << killed.temporary << " " << running.temporary;
  std::string anotherBoot = dead->boot;
  anotherBoot[0] = anotherBoot[0] == '0' ? '1' : '0';
  Names expected = {".qxlst-" + live->pid + "-" + live->boot + "-abcdef",
                    ".qxlst-" + dead->pid + "-" + anotherBoot + "-abcdef"};
  for (const std::string& name : expected) WriteFile(board / name, "x\r\n");
  WriteFile(board / "UPLOADS.LST", OneFileList());
  RunResult next = RunQxlst(board.path(), {});
  EXPECT_EQ(next.status, 0) << next.output;
  expected.insert(expected.end(), {"OUT.TXT", "QXLST.CFG", "UPLOADS.LST"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDir(board.path()), expected);
  EXPECT_TRUE(SameBytes(OneFileListing(), ReadFile(board / "OUT.TXT")));
  DrainAndFinish(running.child);
  EXPECT_EQ(running.child.status, 0);
}

// The helper qxlst_file_holder.exe, holding a file of dir without sharing
// its reading or deletion for a time.
class FileHolder {
 public:
  FileHolder(const std::string& dir, const std::string& name,
             std::chrono::milliseconds time)
      : log_(dir + "-file-holder") {
    StartOptions options;
    options.program = Program::kFileHolder;
    options.args = {name, std::to_string(time.count())};
    options.logPath = log_;
    child_ = Start(dir, Stdout::kToFile, options);
    WaitUntil(child_, [&] { return ReadFile(log_).ends_with('\n'); });
    held_ = ReadFile(log_).starts_with("held");
  }
  ~FileHolder() {
    Finish(child_);
    unlink(log_.c_str());
  }
  bool held() const { return held_; }

 private:
  std::string log_;
  Child child_;
  bool held_ = false;
};

// Another program holds the credit file without sharing it while the run
// writes it, and for a while after: the run reads it back for the thanks
// section once it is let go, as a listing held open is replaced once free.
TEST(WindowsCreditFile, HeldForAMomentIsReadOnceFree) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config("UPLOADS.LST", {"FILE=OUT.TXT /ACK"}));
  WriteFile(dir / "UPLOADS.LST", ManyAreasList(5000));
  Child run = Start(dir.path(), Stdout::kStalledPipe);
  ASSERT_TRUE(WaitUntil(run, [&] { return FileExists(dir / "QXLST151.$$$"); }));
  FileHolder holder(dir.path(), "QXLST151.$$$", std::chrono::seconds(2));
  EXPECT_TRUE(holder.held());
  std::string output = DrainAndFinish(run);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(LastLine(output), "Returning to OS");
  EXPECT_EQ(ListDir(dir.path()), (Names{"OUT.TXT", "QXLST.CFG", "UPLOADS.LST"}));
}

// NUL is a device: written to like /dev/null, never deleted, on a night
// with files and on one without.
TEST(WindowsDevices, NulIsWrittenAndNeverDeleted) {
  SKIP_ON_LINUX();
  const struct {
    const char* name;
    std::string list;
  } cases[] = {
      {"files listed", OneFileList()},
      {"nothing listed", Crlf(fixture::Preamble())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG",
              Config("UPLOADS.LST", {"FILE=NUL", "FILE=nul /ACK /MESS",
                                     "FILE=NUL /COLOUR"}));
    WriteFile(dir / "UPLOADS.LST", c.list);
    RunResult result = RunQxlst(dir.path(), {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(LastLine(result.output), "Returning to OS");
    EXPECT_EQ(ListDir(dir.path()), (Names{"QXLST.CFG", "UPLOADS.LST"}));
  }
}

// A configuration, upload list, header, footer or listing that names a
// device is refused by its name, before any open (a console or a port
// would wait for ever), with the status that file's refusal has, and
// --check calls it an error. NUL as a listing stays a listing.
TEST(WindowsDevices, DeviceNamesAreRefusedUnopened) {
  SKIP_ON_LINUX();
  const std::string address = "ADDRESS=2:221/1";
  const struct {
    const char* name;
    const char* configName;
    std::string input;
    Lines jobs;
    int status;
    std::string cause;      // the run's standard-error line
    std::string lastLine;   // its exit screen's
    std::string finding;    // --check's error
  } cases[] = {
      {"configuration", "CON.CFG", "UPLOADS.LST", {"FILE=NEW.TXT"}, 1,
       "cannot open the configuration file CON.CFG: it names a device, not a "
       "file",
       "ERROR: Cannot Open Configuration File: CON.CFG",
       "CON.CFG: error: cannot be opened: it names a device, not a file; a "
       "run ends with status 1 (\"ERROR: Cannot Open Configuration File: "
       "CON.CFG\")"},
      {"configuration with an extension", "aux.cfg", "UPLOADS.LST",
       {"FILE=NEW.TXT"}, 1,
       "cannot open the configuration file aux.cfg: it names a device, not a "
       "file",
       "ERROR: Cannot Open Configuration File: aux.cfg",
       "aux.cfg: error: cannot be opened: it names a device, not a file; a "
       "run ends with status 1 (\"ERROR: Cannot Open Configuration File: "
       "aux.cfg\")"},
      {"upload list", "QXLST.CFG", "CONIN$", {"FILE=NEW.TXT"}, 3,
       "cannot open the upload list CONIN$: it names a device, not a file",
       "ERROR: Cannot open Input File: CONIN$",
       "QXLST.CFG:3: error: upload list \"CONIN$\" cannot be opened: it "
       "names a device, not a file; a run ends with status 3 (\"ERROR: "
       "Cannot open Input File: CONIN$\")"},
      {"NUL as the upload list", "QXLST.CFG", "NUL", {"FILE=NEW.TXT"}, 3,
       "cannot open the upload list NUL: it names a device, not a file",
       "ERROR: Cannot open Input File: NUL",
       "QXLST.CFG:3: error: upload list \"NUL\" cannot be opened: it names "
       "a device, not a file; a run ends with status 3 (\"ERROR: Cannot open "
       "Input File: NUL\")"},
      {"header", "QXLST.CFG", "UPLOADS.LST", {"FILE=NEW.TXT /HEAD=CON"}, 7,
       "the header file CON names a device, not a file",
       "ERROR: Cannot open Header File: CON",
       "QXLST.CFG:5: error: header file \"CON\" names a device, not a file; "
       "a run ends with status 7 (\"ERROR: Cannot open Header File: CON\")"},
      {"footer", "QXLST.CFG", "UPLOADS.LST", {"FILE=NEW.TXT /FOOT=com1.txt"}, 7,
       "the footer file com1.txt names a device, not a file",
       "ERROR: Cannot open Footer File: com1.txt",
       "QXLST.CFG:5: error: footer file \"com1.txt\" names a device, not a "
       "file; a run ends with status 7 (\"ERROR: Cannot open Footer File: "
       "com1.txt\")"},
      {"printer", "QXLST.CFG", "UPLOADS.LST", {"FILE=PRN"}, 2,
       "the listing PRN names a device, not a file",
       "ERROR - Cannot open output file: PRN",
       "QXLST.CFG:5: error: path \"PRN\" names a device, not a file; a run "
       "ends with status 2 (\"ERROR - Cannot open output file: PRN\")"},
      {"port with an extension", "QXLST.CFG", "UPLOADS.LST",
       {"FILE=LPT1.TXT /JSON"}, 2,
       "the listing LPT1.TXT names a device, not a file",
       "ERROR - Cannot open output file: LPT1.TXT",
       "QXLST.CFG:5: error: path \"LPT1.TXT\" names a device (LPT1), not a "
       "file; a run ends with status 2 (\"ERROR - Cannot open output file: "
       "LPT1.TXT\")"},
      {"console", "QXLST.CFG", "UPLOADS.LST", {"FILE=CONIN$"}, 2,
       "the listing CONIN$ names a device, not a file",
       "ERROR - Cannot open output file: CONIN$",
       "QXLST.CFG:5: error: path \"CONIN$\" names a device, not a file; a "
       "run ends with status 2 (\"ERROR - Cannot open output file: "
       "CONIN$\")"},
      {"pipe", "QXLST.CFG", "UPLOADS.LST", {"FILE=\\\\.\\pipe\\qxlst"}, 2,
       "the listing \\\\.\\pipe\\qxlst names a device, not a file",
       "ERROR - Cannot open output file: \\\\.\\pipe\\qxlst",
       "QXLST.CFG:5: error: path \"\\\\.\\pipe\\qxlst\" names a device, "
       "not a file; a run ends with status 2 (\"ERROR - Cannot open output "
       "file: \\\\.\\pipe\\qxlst\")"},
      {"NUL as a packet's folder", "QXLST.CFG", "UPLOADS.LST",
       {"FILE=NUL /PKT=NEWFILES"}, 2,
       "the folder NUL for the packet names a device, not a folder",
       "ERROR - Cannot open output file: NUL",
       "QXLST.CFG:5: error: folder \"NUL\" for the packet names a device, "
       "not a folder; a run ends with status 2 (\"ERROR - Cannot open output "
       "file: NUL\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // ADDRESS= for the packet's row, in every row: line 4, the job line 5.
    std::string config = Config(c.input, c.jobs);
    config.insert(config.find("FILE="), address + "\r\n");
    // The configuration's rows name CON.CFG or aux.cfg, never this file.
    WriteFile(dir / "QXLST.CFG", config);
    WriteFile(dir / "UPLOADS.LST", OneFileList());
    const Names files = ListDir(dir.path());
    RunResult check = RunQxlst(dir.path(), {"--check", c.configName});
    EXPECT_EQ(check.status, 2) << check.output;
    EXPECT_NE(check.output.find(c.finding + "\n"), std::string::npos)
        << check.output;
    EXPECT_EQ(check.output.find("which the run writes to instead"),
              std::string::npos)
        << check.output;
    RunResult run = RunQxlst(dir.path(), {c.configName});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find("qxlst: " + c.cause + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(LastLine(run.output), c.lastLine);
    // The credit file that a refused job leaves is the run's own.
    Names left = ListDir(dir.path());
    std::erase(left, "QXLST151.$$$");
    EXPECT_EQ(left, files);
  }
}

// Paths reach the system as written: backslashes, a drive letter, a drive
// with a relative path, a mixture.
TEST(WindowsPaths, BackslashesAndDriveLettersReachTheirFiles) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  const std::string windowsDir = WindowsPath(dir.path());
  ASSERT_TRUE(MakeDirectory(dir / "www"));
  ASSERT_TRUE(MakeDirectory(dir / "door"));
  WriteFile(dir / "QXLST.CFG",
            Config(windowsDir + "\\UPLOADS.LST",
                   {"FILE=www\\NEW.TXT", "FILE=" + windowsDir + "\\ALL.TXT",
                    "FILE=" + windowsDir + "/door\\DOOR.TXT"}));
  WriteFile(dir / "UPLOADS.LST", OneFileList());
  WriteFile(dir / "ALL.TXT", kYesterday);
  RunResult result = RunQxlst(dir.path(), {windowsDir + "\\QXLST.CFG"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(LastLine(result.output), "Returning to OS");
  for (const char* listing : {"www/NEW.TXT", "ALL.TXT", "door/DOOR.TXT"}) {
    SCOPED_TRACE(listing);
    EXPECT_TRUE(SameBytes(OneFileListing(), ReadFile(dir / listing)));
  }
  EXPECT_EQ(ListDir(dir.path()),
            (Names{"ALL.TXT", "QXLST.CFG", "UPLOADS.LST", "door", "www"}));
}

// A path of well-formed UTF-8 with bytes above 0x7F is UTF-8, for the
// run and for --check -v alike; any other is taken in the ANSI code page
// (1252 in Wine's prefix here), which --check warns of. Wine gives the
// Linux side a file's name in UTF-8.
TEST(WindowsPaths, NonAsciiBytesAreUtf8OrTheAnsiCodePage) {
  SKIP_ON_LINUX();
  const struct {
    const char* name;
    std::string input;    // as INPUT= holds it and as Linux names it
    std::string job;
    std::string listing;  // as Linux names the file made
    std::string finding;  // of --check -v
  } cases[] = {
      {"UTF-8 listing", "UPLOADS.LST", "\xC3\x85.TXT", "\xC3\x85.TXT",
       "QXLST.CFG:4: note: path \"\xC3\x85.TXT\" is taken as UTF-8: the "
       "file's name is \"\xC3\x85.TXT\""},
      {"UTF-8 upload list", "\xC3\x85.LST", "NEW.TXT", "NEW.TXT",
       "QXLST.CFG:3: note: path \"\xC3\x85.LST\" is taken as UTF-8: the "
       "file's name is \"\xC3\x85.LST\""},
      // 0xC5 shows as CP437's box cross, and is 1252's A with a ring.
      {"ANSI listing", "UPLOADS.LST", "\xC5.TXT", "\xC3\x85.TXT",
       "QXLST.CFG:4: warning: path \"\xE2\x94\xBC.TXT\" holds bytes above "
       "0x7F that are not UTF-8: taken in the ANSI code page as "
       "\"\xC3\x85.TXT\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Config(c.input, {"FILE=" + c.job}));
    WriteFile(dir / c.input, OneFileList());
    RunResult check = RunQxlst(dir.path(), {"--check", "-v", "QXLST.CFG"});
    EXPECT_NE(check.output.find(c.finding + "\n"), std::string::npos)
        << check.output;
    RunResult run = RunQxlst(dir.path(), {});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(SameBytes(OneFileListing(), ReadFile(dir / c.listing)));
    Names expected = {"QXLST.CFG", c.input, c.listing};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(dir.path()), expected);
  }
}

// Windows drops the blank that ends INPUT=, and the run reads the list.
TEST(WindowsPaths, TrailingBlankOfTheUploadListIsDropped) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config("UPLOADS.LST ", {"FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", OneFileList());
  RunResult check = RunQxlst(dir.path(), {"--check", "QXLST.CFG"});
  EXPECT_NE(check.output.find("QXLST.CFG:3: warning: INPUT= value ends with "
                              "a blank, which Windows drops: the run reads "
                              "\"UPLOADS.LST\"\n"),
            std::string::npos)
      << check.output;
  EXPECT_EQ(check.output.find("part of it"), std::string::npos);
  RunResult run = RunQxlst(dir.path(), {});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(SameBytes(OneFileListing(), ReadFile(dir / "NEW.TXT")));
}

// Windows finds no file past MAX_PATH (260) characters, which Wine would
// open: both the run and --check say that the name is too long.
TEST(WindowsPaths, ConfigurationPastMaxPathIsTooLong) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  const std::string folder(100, 'a');
  ASSERT_TRUE(MakeDirectory(dir / folder));
  ASSERT_TRUE(MakeDirectory(dir / (folder + "/" + folder)));
  ASSERT_TRUE(MakeDirectory(dir / (folder + "/" + folder + "/" + folder)));
  const std::string inside = folder + "/" + folder + "/" + folder + "/";
  WriteFile(dir / (inside + "QXLST.CFG"),
            Config("UPLOADS.LST", {"FILE=N.TXT"}));
  const std::string config =
      folder + "\\" + folder + "\\" + folder + "\\QXLST.CFG";
  RunResult check = RunQxlst(dir.path(), {"--check", config});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.output.find(config + ": error: cannot be opened: File name "
                                       "too long; a run ends with status 1"),
            std::string::npos)
      << check.output;
  RunResult run = RunQxlst(dir.path(), {config});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("qxlst: cannot open the configuration file " +
                            config + ": File name too long\n"),
            std::string::npos)
      << run.output;
}

// A listing path that names the upload list by another spelling is the
// same file (same volume serial and file index), refused with status 2.
TEST(WindowsPaths, AnotherSpellingOfTheUploadListIsRefused) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  const std::string list = OneFileList();
  WriteFile(dir / "QXLST.CFG",
            Config("UPLOADS.LST",
                   {"FILE=" + WindowsPath(dir.path()) + "\\uploads.lst"}));
  WriteFile(dir / "UPLOADS.LST", list);
  RunResult result = RunQxlst(dir.path(), {});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(LastLine(result.output), "ERROR - Cannot open output file: " +
                                         WindowsPath(dir.path()) +
                                         "\\uploads.lst");
  EXPECT_EQ(ReadFile(dir / "UPLOADS.LST"), list);
}

// Windows has no signals: its help gives the statuses of its console
// events instead.
TEST(WindowsHelp, GivesTheStatusesOfConsoleEvents) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  RunResult help = RunQxlst(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("  255 interrupted by Ctrl-C or Ctrl-Break"),
            std::string::npos)
      << help.output;
  EXPECT_NE(help.output.find("  143 ended when its console is closed, or by a "
                             "logoff or a shutdown"),
            std::string::npos);
  EXPECT_EQ(help.output.find("SIG"), std::string::npos);
}

}  // namespace
