// The Windows build's own forms, end to end: the named-mutex lock held by
// another process (the helper qxlst_lock_holder.exe) or left abandoned,
// the NUL device, and paths with backslashes and drive letters. Each needs
// a Windows build (make test-windows) and is skipped against Linux's.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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

// A device cannot be read again from its start: refused as /dev/null is.
TEST(WindowsDevices, NulAsTheUploadListIsRefused) {
  SKIP_ON_LINUX();
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config("NUL", {"FILE=NEW.TXT"}));
  RunResult result = RunQxlst(dir.path(), {});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.output.find("qxlst: NUL is not a regular file: each "
                               "listing reads it again from its start\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(LastLine(result.output), "ERROR: Cannot open Input File: NUL");
  EXPECT_EQ(ListDir(dir.path()), Names{"QXLST.CFG"});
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
