// A board's nightly life: runs at once in one directory, a shutdown in the
// middle of a listing, a full disk, symbolic links, leftovers of killed
// runs, upload lists that cannot be read twice and paths too long for a
// line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "e2e_support.h"
#include "real_life_fixtures.h"
#include "upload_list_generator.h"

namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kCreditFile = "QXLST151.$$$";
const std::string kYesterday = "yesterday's listing\r\n";

using real_life::Config;
using real_life::kFileLine;
using real_life::kNobody;
using real_life::kSeparator;
using real_life::kUploads;

// Many areas: off a terminal the run logs one line per area, so a standard
// output that nobody reads holds it inside its first listing.
std::string ManyAreas(int areas) {
  std::string list;
  for (int i = 0; i < areas; ++i) {
    list += Crlf({kSeparator, "  Area " + std::to_string(i), "", "", "", ""});
    list += Crlf({"ARJ275.ZIP        312,874 2026-12-15    ARJ archiver",
                  "                KARI NORDMANN           with docs", ""});
  }
  return list;
}

bool HasTemporaryFile(const std::string& dir) {
  for (const std::string& name : ListDir(dir)) {
    if (name.rfind(".qxlst-", 0) == 0) return true;
  }
  return false;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? "" : std::string(buffer, static_cast<std::size_t>(n));
}

std::string WholeExample(const std::string& name) {
  return ReadFile(std::string(QXLST_EXAMPLES) + "/" + name);
}

// The bundled board: its configuration, upload list, header and footer.
Names ExampleFiles() { return ListDir(QXLST_EXAMPLES); }

void PutExample(const ScratchDir& dir) {
  for (const std::string& name : ExampleFiles()) {
    WriteFile(dir / name, WholeExample(name));
  }
}

// The listings a directory holds after its runs, by name.
std::map<std::string, std::string> Listings(const ScratchDir& dir,
                                            const Names& names) {
  std::map<std::string, std::string> listings;
  for (const std::string& name : names) listings[name] = ReadFile(dir / name);
  return listings;
}

// ---------------------------------------------------------------------------
// One run per directory.

using Environment = std::vector<std::string>;

// Starts every run at once, each with its own configuration, and checks
// that each ends 0 and the directory ends as one lone run of each leaves it.
// Run i takes envs[i % envs.size()].
void RunTogether(const ScratchDir& dir, const Names& configs,
                 const Names& expectedNames,
                 const std::vector<Environment>& envs = {{}}) {
  std::vector<Child> children;
  for (std::size_t i = 0; i < configs.size(); ++i) {
    StartOptions options;
    options.args = {configs[i]};
    options.env = envs[i % envs.size()];
    children.push_back(Start(dir.path(), Stdout::kClosed, options));
  }
  for (Child& child : children) {
    Finish(child);
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.status, 0);
  }
  EXPECT_EQ(ListDir(dir.path()), expectedNames);
}

void PutGenerated(const ScratchDir& dir, const std::string& list,
                  std::uint64_t entries, std::uint64_t seed) {
  ListShape shape;
  shape.entries = entries;
  shape.areas = 50;
  shape.uploaders = 20'000;
  shape.seed = seed;
  std::FILE* out = std::fopen((dir / list).c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(WriteUploadList(shape, out));
  ASSERT_EQ(std::fclose(out), 0);
}

// The run preloaded with a file system that refuses every lock, as some
// network file systems do (the sanitizers let a preloaded library come
// first).
const Environment kNoLocks = {"LD_PRELOAD=" QXLST_NO_LOCKS_SHIM,
                              "ASAN_OPTIONS=verify_asan_link_order=0"};

TEST(RealLife, RunsAtOnceInOneDirectoryGiveALoneRunsListings) {
  const Names listings = {"NEWALL.TXT", "NEWANSI.TXT", "NEWFILES.TXT",
                          "NEWMSG.TXT"};
  const struct {
    const char* name;
    std::uint64_t entries;  // 0: the bundled example
  } lists[] = {{"example", 0}, {"100,000 entries", 100'000}};
  // Half and half: one share, mounted by some with locks and by some
  // without. The two ways meet only in a narrow window, hence the rounds.
  const struct {
    const char* name;
    std::vector<Environment> envs;  // run i takes envs[i % envs.size()]
    int rounds;
  } fileSystems[] = {{"locks", {{}}, 1},
                     {"no locks", {kNoLocks}, 1},
                     {"half without locks", {{}, kNoLocks}, 4}};
  for (const auto& list : lists) {
    auto prepare = [&](const ScratchDir& dir) {
      PutExample(dir);
      if (list.entries > 0) PutGenerated(dir, "UPLOADS.LST", list.entries, 1);
    };
    ScratchDir lone;
    prepare(lone);
    ASSERT_EQ(RunQxlst(lone.path(), {}).status, 0);
    const auto expected = Listings(lone, listings);
    for (const auto& fileSystem : fileSystems) {
      if (std::ranges::find(fileSystem.envs, kNoLocks) !=
              fileSystem.envs.end() &&
          SkipCaseOnWindows(fileSystem.name, "a preloaded library is Linux's")) {
        continue;
      }
      for (int runs : {2, 8}) {
        for (int round = 1; round <= fileSystem.rounds; ++round) {
          SCOPED_TRACE(std::string(fileSystem.name) + ", " + list.name + ", " +
                       std::to_string(runs) + " runs, round " +
                       std::to_string(round));
          ScratchDir dir;
          prepare(dir);
          Names expectedNames = ExampleFiles();
          expectedNames.insert(expectedNames.end(), listings.begin(),
                               listings.end());
          std::sort(expectedNames.begin(), expectedNames.end());
          RunTogether(dir, Names(runs, "QXLST.CFG"), expectedNames,
                      fileSystem.envs);
          for (const auto& [name, bytes] : expected) {
            EXPECT_TRUE(SameBytes(bytes, ReadFile(dir / name))) << name;
          }
        }
      }
    }
  }
}

// Two boards in one directory share the credit file's name: each thanks
// section must name its own board's uploaders only.
TEST(RealLife, TwoBoardsAtOnceInOneDirectory) {
  auto writeBoard = [](const ScratchDir& dir, char board, std::uint64_t seed) {
    std::string list = std::string(1, board) + ".LST";
    PutGenerated(dir, list, 100'000, seed);
    std::string listing = std::string(1, board) + ".TXT";
    WriteFile(dir / (std::string(1, board) + ".CFG"),
              Config({"FILE=" + listing + " /ACK"}, list));
  };
  ScratchDir lone;
  writeBoard(lone, 'A', 1);
  writeBoard(lone, 'B', 2);
  ASSERT_EQ(RunQxlst(lone.path(), {"A.CFG"}).status, 0);
  ASSERT_EQ(RunQxlst(lone.path(), {"B.CFG"}).status, 0);

  ScratchDir dir;
  writeBoard(dir, 'A', 1);
  writeBoard(dir, 'B', 2);
  RunTogether(dir, {"A.CFG", "B.CFG"},
              {"A.CFG", "A.LST", "A.TXT", "B.CFG", "B.LST", "B.TXT"});
  for (const char* name : {"A.TXT", "B.TXT"}) {
    EXPECT_TRUE(SameBytes(ReadFile(lone / name), ReadFile(dir / name)))
        << name;
  }
}

const char kWaiting[] = "Waiting for another qxlst run in this directory...";
const char kNoCreditFile[] =
    "ERROR: Cannot write to Temporary File: QXLST151.$$$";
const std::string kLockFile = ".qxlst.lock";

std::string ThisUser() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : std::to_string(geteuid());
}

std::string ThisHost() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// The boot as a lock file's record names it: the kernel's boot id without
// its dashes, cut to eight characters.
std::string ThisBoot() {
  std::string id = ReadFile("/proc/sys/kernel/random/boot_id");
  id.erase(std::remove_if(id.begin(), id.end(),
                          [](char c) { return c == '-' || c == '\n'; }),
           id.end());
  return id.substr(0, 8);
}

// A lock file's record, as a run without locks writes it.
std::string LockRecord(long pid, const std::string& host) {
  return "qxlst's lock on this directory: remove it only when no qxlst run "
         "is going on\npid " +
         std::to_string(pid) + "\nhost " + host + "\nboot " + ThisBoot() +
         "\nheld-by file\n";
}

// The number of a process that has ended.
long EndedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// What a run waiting for the holder says when it gives up.
std::string GaveUp(const std::string& holder) {
  return "qxlst: gave up after 2 seconds waiting for another qxlst run in "
         "this directory (" +
         holder + ")\n";
}

std::string HolderOf(long pid) {
  return "process " + std::to_string(pid) + " of user " + ThisUser() +
         " on host " + ThisHost() + ", in .qxlst.lock";
}

// A lock file holding bytes, last changed age ago.
void PlantLockFile(const ScratchDir& dir, const std::string& bytes,
                   std::chrono::seconds age) {
  WriteFile(dir / kLockFile, bytes);
  struct timespec now;
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
  now.tv_sec -= age.count();
  const struct timespec times[2] = {now, now};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / kLockFile).c_str(), times, 0), 0);
}

RunResult RunShortPatience(const ScratchDir& dir,
                           const std::vector<std::string>& env = {}) {
  std::string log = dir.path() + "-log";
  StartOptions options;
  options.program = Program::kShortPatience;
  options.logPath = log;
  options.env = env;
  Child child = Start(dir.path(), Stdout::kToFile, options);
  Finish(child);
  RunResult result;
  result.status = child.status;
  result.signal = child.signal;
  result.output = ReadFile(log);
  unlink(log.c_str());
  return result;
}

void PutOneJobBoard(const ScratchDir& dir) {
  WriteFile(dir / "QXLST.CFG", Config({"FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "OUT.TXT", kYesterday);
}

TEST(RealLife, RunThatWaitsTooLongGivesUpTouchingNothing) {
  SKIP_ON_WINDOWS("the Windows lock is a named mutex, held by the "
                  "WindowsLock tests instead");
  ScratchDir dir;
  PutOneJobBoard(dir);
  LockHolder holder(dir.path());
  ASSERT_TRUE(holder.locked()) << holder.said();
  RunResult run = RunShortPatience(dir);
  holder.Stop();
  EXPECT_EQ(run.status, 5);
  EXPECT_NE(run.output.find(kWaiting), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(GaveUp(HolderOf(holder.pid()))), std::string::npos)
      << run.output;
  EXPECT_EQ(LastLine(run.output), kNoCreditFile);
  // The holder, ended as a run ends, took its lock file with it.
  EXPECT_EQ(ListDir(dir.path()), (Names{"OUT.TXT", "QXLST.CFG", "UPLOADS.LST"}));
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"), kYesterday);
}

// What a killed run, a run without locks or a stray link leaves under the
// lock file's name: taken over when it is known to be a killed run's, a
// live lock otherwise, and never followed.
TEST(RealLife, WhatIsFoundUnderTheLockFilesName) {
  SKIP_ON_WINDOWS("the Windows lock is a named mutex, with no file");
  enum class Ends { kWritten, kGaveUp, kNoLock };
  // A record whose last line end is still to come.
  std::string cutShort = LockRecord(getpid(), ThisHost());
  cutShort.pop_back();
  const std::string namesNoRun =
      GaveUp(".qxlst.lock of user " + ThisUser() + ", which names no run");
  const struct {
    const char* name;
    std::vector<std::string> env;
    std::function<void(const ScratchDir&)> plant;
    Ends ends;
    std::string said;  // on standard error, for a run that ends with 5
  } cases[] = {
      {"a killed run's, with locks", {},
       [](const ScratchDir& dir) {
         LockHolder holder(dir.path());
         ASSERT_TRUE(holder.locked()) << holder.said();
         holder.Kill();
         ASSERT_TRUE(fs::exists(dir / kLockFile));
       },
       Ends::kWritten, ""},
      {"a killed run's on this machine, without locks", kNoLocks,
       [](const ScratchDir& dir) {
         WriteFile(dir / kLockFile, LockRecord(EndedProcess(), ThisHost()));
       },
       Ends::kWritten, ""},
      {"a live process's, without locks", kNoLocks,
       [](const ScratchDir& dir) {
         WriteFile(dir / kLockFile, LockRecord(getpid(), ThisHost()));
       },
       Ends::kGaveUp, GaveUp(HolderOf(getpid()))},
      {"another machine's, without locks", kNoLocks,
       [](const ScratchDir& dir) {
         WriteFile(dir / kLockFile, LockRecord(EndedProcess(), "elsewhere"));
       },
       Ends::kGaveUp, "on host elsewhere, in .qxlst.lock)\n"},
      // A run with locks finds a run without them by its record alone:
      // nobody holds a lock on that file.
      {"a live process's without locks, found with locks", {},
       [](const ScratchDir& dir) {
         WriteFile(dir / kLockFile, LockRecord(getpid(), ThisHost()));
       },
       Ends::kGaveUp, GaveUp(HolderOf(getpid()))},
      {"a killed run's without locks, found with locks", {},
       [](const ScratchDir& dir) {
         WriteFile(dir / kLockFile, LockRecord(EndedProcess(), ThisHost()));
       },
       Ends::kWritten, ""},
      // A record without its held-by line is being written for 10 seconds
      // after its last change, then a killed run's.
      {"an empty one, just made, with locks", {},
       [](const ScratchDir& dir) {
         PlantLockFile(dir, "", std::chrono::seconds(0));
       },
       Ends::kGaveUp, namesNoRun},
      {"one cut short, just written, without locks", kNoLocks,
       [&](const ScratchDir& dir) {
         PlantLockFile(dir, cutShort, std::chrono::seconds(0));
       },
       Ends::kGaveUp, namesNoRun},
      {"an empty one, a minute old, without locks", kNoLocks,
       [](const ScratchDir& dir) {
         PlantLockFile(dir, "", std::chrono::seconds(60));
       },
       Ends::kWritten, ""},
      {"one cut short, a minute old, with locks", {},
       [&](const ScratchDir& dir) {
         PlantLockFile(dir, cutShort, std::chrono::seconds(60));
       },
       Ends::kWritten, ""},
      {"a symbolic link", {},
       [](const ScratchDir& dir) {
         WriteFile(dir / "ELSEWHERE", kYesterday);
         ASSERT_EQ(symlink("ELSEWHERE", (dir / kLockFile).c_str()), 0);
       },
       Ends::kNoLock,
       "qxlst: cannot keep a second run out of this directory: .qxlst.lock "
       "is a link, a folder or a device, not qxlst's lock file: remove it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PutOneJobBoard(dir);
    c.plant(dir);
    const std::string planted = ReadFile(dir / kLockFile);
    RunResult run = RunShortPatience(dir, c.env);
    if (c.ends == Ends::kWritten) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kLockFile)));
      EXPECT_NE(ReadFile(dir / "OUT.TXT").find(kFileLine), std::string::npos);
      continue;
    }
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.output.find(kWaiting) != std::string::npos,
              c.ends == Ends::kGaveUp)
        << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(LastLine(run.output), kNoCreditFile);
    EXPECT_EQ(ReadFile(dir / kLockFile), planted);
    EXPECT_EQ(ReadFile(dir / "OUT.TXT"), kYesterday);
    EXPECT_FALSE(fs::exists(dir / kCreditFile));
  }
}

// ---------------------------------------------------------------------------
// A listing replaces yesterday's only when it is complete.

TEST(RealLife, ShutdownMidListingLeavesYesterdaysListing) {
  SKIP_ON_WINDOWS(kNoConsoleEvents);
  const struct {
    const char* name;
    int signal;
  } cases[] = {
      {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},       {"SIGQUIT", SIGQUIT},
      {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
      {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGXCPU", SIGXCPU},
  };
  // SIGQUIT and SIGXCPU dump a core by default: none in the board.
  const struct rlimit noCore = {0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Config({"FILE=OUT.TXT"}));
    WriteFile(dir / "UPLOADS.LST", ManyAreas(20000));
    WriteFile(dir / "OUT.TXT", kYesterday);
    Child child = Start(dir.path(), Stdout::kStalledPipe);
    EXPECT_TRUE(WaitUntil(child, [&] { return HasTemporaryFile(dir.path()); }));
    if (child.pid > 0) kill(child.pid, c.signal);
    std::string output = DrainAndFinish(child);
    EXPECT_EQ(child.signal, c.signal);
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "OUT.TXT"), kYesterday);
    // The credit file stays, as on every road that ends a run early.
    EXPECT_EQ(ListDir(dir.path()),
              (Names{"OUT.TXT", "QXLST.CFG", kCreditFile, "UPLOADS.LST"}));
  }
}

// On a terminal the handler also puts the colours back. The run is caught
// inside its listing by watching for the temporary file; a run that
// finished first is tried again.
TEST(RealLife, ShutdownOnATerminalRestoresTheColours) {
  SKIP_ON_WINDOWS(kNoConsoleEvents);
  int leader = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(leader, 0);
  ASSERT_EQ(grantpt(leader), 0);
  ASSERT_EQ(unlockpt(leader), 0);
  int follower = open(ptsname(leader), O_RDWR | O_NOCTTY);
  ASSERT_GE(follower, 0);
  fcntl(leader, F_SETFL, O_NONBLOCK);
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Config({"FILE=OUT.TXT"}));
    WriteFile(dir / "UPLOADS.LST", ManyAreas(100000));
    WriteFile(dir / "OUT.TXT", kYesterday);
    StartOptions options;
    options.terminal = follower;
    options.env = {"TERM=xterm", "NO_COLOR="};
    Child child = Start(dir.path(), Stdout::kToTerminal, options);
    std::string output;
    auto drain = [&] {
      char buffer[65536];
      ssize_t n;
      while ((n = read(leader, buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      }
    };
    WaitUntil(child, [&] {
      drain();
      return HasTemporaryFile(dir.path());
    });
    if (child.pid > 0) kill(child.pid, SIGTERM);
    while (child.pid > 0 && !Ended(child)) drain();
    drain();
    if (child.status == 0) continue;  // done before the signal came
    caught = true;
    EXPECT_EQ(child.signal, SIGTERM);
    ASSERT_GE(output.size(), 6u);
    // The terminal turns the handler's LF into CR LF.
    EXPECT_EQ(output.substr(output.size() - 6), "\x1b[0m\r\n") << output;
    EXPECT_EQ(ReadFile(dir / "OUT.TXT"), kYesterday);
    EXPECT_FALSE(HasTemporaryFile(dir.path()));
  }
  close(follower);
  close(leader);
  if (!caught) GTEST_SKIP() << "every run ended before its signal came";
}

TEST(RealLife, InterruptionInheritedAsIgnoredStaysIgnored) {
  SKIP_ON_WINDOWS("an inherited ignore of Ctrl-C is a flag of the Windows "
                  "process, which Wine does not set from a Unix SIG_IGN");
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", ManyAreas(20000));
  StartOptions options;
  options.ignoredSignals = {SIGINT};
  Child child = Start(dir.path(), Stdout::kStalledPipe, options);
  EXPECT_TRUE(WaitUntil(child, [&] { return HasTemporaryFile(dir.path()); }));
  if (child.pid > 0) kill(child.pid, SIGINT);
  std::string output = DrainAndFinish(child);
  EXPECT_EQ(child.signal, 0);
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(LastLine(output), "Returning to OS");
  EXPECT_EQ(ListDir(dir.path()), (Names{"OUT.TXT", "QXLST.CFG", "UPLOADS.LST"}));
}

// A disk that fills while a listing is written: the report, yesterday's
// listing as it was, and the space given back.
TEST(RealLife, FullDiskLeavesYesterdaysListingAndTheSpace) {
  ScratchDir dir;
  std::string disk = dir / "disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  WriteFile(disk + "/OUT.TXT", kYesterday);
  struct statvfs before;
  statvfs(disk.c_str(), &before);
  WriteFile(dir / "QXLST.CFG", Config({"FILE=disk/OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", ManyAreas(5000));  // about 500 KB listed
  RunResult result = RunQxlst(dir.path(), {});
  struct statvfs after;
  statvfs(disk.c_str(), &after);
  std::string left = ReadFile(disk + "/OUT.TXT");
  Names names = ListDir(disk);
  umount(disk.c_str());
  EXPECT_EQ(result.status, ENOSPC);
  EXPECT_EQ(LastLine(result.output),
            std::string("qxlst: I/O error 28 (") + std::strerror(ENOSPC) +
                ") while writing disk/OUT.TXT");
  EXPECT_EQ(left, kYesterday);
  EXPECT_EQ(names, Names{"OUT.TXT"});
  EXPECT_EQ(after.f_bfree, before.f_bfree);
}

// A file size limit (`ulimit -f`) makes the write fail instead of killing
// the run: the I/O road, yesterday's listing kept, no temporary left.
TEST(RealLife, FileSizeLimitTakesTheIoRoad) {
  SKIP_ON_WINDOWS("a Windows process has no file size limit");
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", ManyAreas(5000));  // about 500 KB listed
  WriteFile(dir / "OUT.TXT", kYesterday);
  RunResult result =
      RunShell(dir.path(), "ulimit -f 200 && " + ProgramCommand() + " 2>&1");
  EXPECT_EQ(result.status, EFBIG);
  EXPECT_EQ(LastLine(result.output),
            std::string("qxlst: I/O error 27 (") + std::strerror(EFBIG) +
                ") while writing OUT.TXT");
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"), kYesterday);
  EXPECT_FALSE(HasTemporaryFile(dir.path()));
}

// Reads a FIFO's bytes (opened without waiting, before its writer came)
// until the writer closes it; calls midway once, after the first bytes.
template <typename Midway>
std::string ReadFifoWhileRunning(Child& child, int reader, Midway midway) {
  std::string bytes;
  bool started = false;
  WaitUntil(child, [&] {
    char buffer[65536];
    ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (!started) midway();
      started = true;
    }
    return started && n == 0;  // the writer has closed it
  });
  return bytes;
}

// A FIFO at a listing's path never holds the run (nor, with it, the
// directory's lock): refused at once while nobody reads it, written while
// a program does.
TEST(RealLife, FifoListingIsWrittenOnlyWhileRead) {
  SKIP_ON_WINDOWS("Windows has no FIFOs in its file system");
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=PIPE.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  ASSERT_EQ(mkfifo((dir / "PIPE.TXT").c_str(), 0600), 0);
  const std::string log = dir / "LOG";
  Child alone = Start(dir.path(), Stdout::kToFile, log);
  Finish(alone);
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(LastLine(ReadFile(log)), "ERROR - Cannot open output file: PIPE.TXT");

  int reader = open((dir / "PIPE.TXT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Child read = Start(dir.path(), Stdout::kToFile, log);
  std::string listing = ReadFifoWhileRunning(read, reader, [] {});
  Finish(read);
  close(reader);
  EXPECT_EQ(read.status, 0);
  EXPECT_NE(listing.find(kFileLine), std::string::npos);
}

// An upload list swapped between two jobs for something that cannot be
// read twice (here a link to /dev/zero, which never ends) is refused when
// it is opened again, as the first open would have refused it.
TEST(RealLife, UploadListSwappedBetweenJobsIsRefused) {
  SKIP_ON_WINDOWS("Windows has no FIFOs in its file system");
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=PIPE.TXT", "FILE=NEW.TXT"}));
  // A listing far larger than the FIFO and the writer's buffer hold: the
  // first job is still writing when the list is swapped.
  WriteFile(dir / "UPLOADS.LST", ManyAreas(5000));
  ASSERT_EQ(mkfifo((dir / "PIPE.TXT").c_str(), 0600), 0);
  int reader = open((dir / "PIPE.TXT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string log = dir / "LOG";
  Child child = Start(dir.path(), Stdout::kToFile, log);
  // The first job writes into the FIFO, so the list is open by then.
  ReadFifoWhileRunning(child, reader, [&] {
    unlink((dir / "UPLOADS.LST").c_str());
    EXPECT_EQ(symlink("/dev/zero", (dir / "UPLOADS.LST").c_str()), 0);
  });
  Finish(child);
  close(reader);
  EXPECT_EQ(child.status, 3);
  EXPECT_EQ(LastLine(ReadFile(log)), "ERROR: Cannot open Input File: UPLOADS.LST");
  EXPECT_FALSE(FileExists(dir / "NEW.TXT"));
}

// Memory that runs out (`ulimit -v`) in a thanks section far larger than
// a small board's takes the I/O road like any failure: status 12, the
// report saying what was being done, yesterday's listing kept, no
// temporary left. The limit is found from what a small board needs here.
TEST(RealLife, OutOfMemoryTakesTheIoRoad) {
  SKIP_ON_WINDOWS("a Windows process has no address-space limit");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any "
                  "limit a test can set";
#endif
  auto runUnder = [](const ScratchDir& dir, int kilobytes) {
    return RunShell(dir.path(), "ulimit -v " + std::to_string(kilobytes) +
                                    " && " + ProgramCommand() + " 2>&1");
  };
  ScratchDir small;
  WriteFile(small / "QXLST.CFG", Config({"FILE=NEW.TXT /ACK"}));
  WriteFile(small / "UPLOADS.LST", kUploads);
  int enough = 0;
  for (int kilobytes = 4000; kilobytes <= 200000 && enough == 0;
       kilobytes += 1000) {
    if (runUnder(small, kilobytes).status == 0) enough = kilobytes;
  }
  ASSERT_NE(enough, 0) << "no limit up to 200 MB lets a small board run";

  // Under that, page by page down to where the program cannot even be
  // loaded: a good run or the report, never an abort. Near the bottom the
  // heap has nothing from the first allocation on, not even room to throw.
  const std::string report = std::string("qxlst: I/O error 12 (") +
                             std::strerror(ENOMEM) + ") while ";
  int reported = 0;
  for (int kilobytes = enough; kilobytes > 1000; kilobytes -= 4) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kilobytes));
    const bool listed = FileExists(small / "NEW.TXT");
    const std::string before = listed ? ReadFile(small / "NEW.TXT") : "";
    RunResult result = runUnder(small, kilobytes);
    // The loader, or the shell's exec, could not start the program.
    if (result.status == 126 || result.status == 127) break;
    if (result.status == ENOMEM) {
      ++reported;
      ASSERT_TRUE(LastLine(result.output).starts_with(report)) << result.output;
      ASSERT_EQ(FileExists(small / "NEW.TXT"), listed);
      if (listed) {
        ASSERT_EQ(ReadFile(small / "NEW.TXT"), before);
      }
    } else {
      ASSERT_EQ(result.status, 0) << result.output;
      ASSERT_TRUE(FileExists(small / "NEW.TXT"));
    }
    ASSERT_FALSE(HasTemporaryFile(small.path()));
  }
  EXPECT_GT(reported, 0) << "no limit ran out of memory before the loader did";

  // 300,000 distinct uploaders: over 7 MB of names alone.
  std::vector<std::string> lines = {kSeparator, "  Utilities", "", "", "", ""};
  for (int i = 0; i < 300000; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "UPLOADER %06d", i);
    lines.push_back("FILE" + std::to_string(i % 10000) + ".ZIP        12,345 2026-12-15    A file");
    lines.push_back(std::string(16, ' ') + name);
    lines.push_back("");
  }
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT /ACK"}));
  WriteFile(dir / "UPLOADS.LST", Crlf(lines));
  WriteFile(dir / "NEW.TXT", kYesterday);
  RunResult result = runUnder(dir, enough + 4000);
  EXPECT_EQ(result.status, ENOMEM);
  EXPECT_EQ(LastLine(result.output),
            std::string("qxlst: I/O error 12 (") + std::strerror(ENOMEM) +
                ") while writing NEW.TXT");
  EXPECT_EQ(ReadFile(dir / "NEW.TXT"), kYesterday);
  EXPECT_FALSE(HasTemporaryFile(dir.path()));
}

// A file system of the test's own, loop-mounted from an image, unmounted
// however the test ends.
class LoopMount {
 public:
  LoopMount(const ScratchDir& dir, const std::string& type)
      : image_(dir / "disk.img"), point_(dir / "disk") {
    MakeDirectory(point_);
    reason_ = Shell("truncate -s 320M " + image_ + " && mkfs." + type +
                    " -q " + image_ + " && mount -o loop " + image_ + " " +
                    point_);
    mounted_ = reason_.empty();
  }
  ~LoopMount() {
    if (mounted_) Shell("umount " + point_);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& point() const { return point_; }
  // Unmounts and mounts again: what the disk holds after a crash.
  bool Remount() {
    return Shell("umount " + point_).empty() &&
           Shell("mount -o loop " + image_ + " " + point_).empty();
  }

 private:
  // The command's output when it failed; empty when it worked.
  static std::string Shell(const std::string& command) {
    RunResult result = RunShell("/", command + " 2>&1");
    return result.status == 0 ? "" : command + ": " + result.output;
  }

  std::string image_, point_, reason_;
  bool mounted_ = false;
};

// A power cut right after a good night: on XFS, where a rename reaches the
// disk before data that was never flushed, the listings must be today's,
// whole, and never files of no bytes or of NUL bytes.
TEST(RealLife, PowerCutAfterAGoodNightKeepsTodaysListings) {
  SKIP_ON_WINDOWS("the Windows build is not run on a Linux file system");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to loop-mount a file system";
  if (RunShell("/", "command -v mkfs.xfs && command -v xfs_io").status != 0) {
    GTEST_SKIP() << "xfsprogs (mkfs.xfs, xfs_io) is not installed";
  }
  ScratchDir dir;
  LoopMount disk(dir, "xfs");
  if (!disk.mounted()) GTEST_SKIP() << "cannot loop-mount XFS here: " << disk.reason();
  const std::string board = disk.point() + "/board";
  ASSERT_TRUE(MakeDirectory(board));
  const std::vector<std::string> jobs = {"FILE=NEW.TXT", "FILE=NEWANSI.TXT /COLOUR /ACK"};
  for (const std::string& where : {board, dir.path()}) {
    WriteFile(where + "/QXLST.CFG", Config(jobs));
    WriteFile(where + "/UPLOADS.LST", ManyAreas(2000));
    WriteFile(where + "/NEW.TXT", kYesterday);
    WriteFile(where + "/NEWANSI.TXT", kYesterday);
  }
  ASSERT_EQ(RunShell("/", "sync").status, 0);  // yesterday's are on the disk
  ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);  // the same night, not cut
  ASSERT_EQ(RunQxlst(board, {}).status, 0);
  RunResult cut = RunShell("/", "xfs_io -x -c shutdown " + disk.point() + " 2>&1");
  ASSERT_EQ(cut.status, 0) << cut.output;
  ASSERT_TRUE(disk.Remount());
  for (const char* listing : {"NEW.TXT", "NEWANSI.TXT"}) {
    SCOPED_TRACE(listing);
    EXPECT_TRUE(SameBytes(ReadFile(dir / listing), ReadFile(board + "/" + listing)));
  }
}

// A listing with an access ACL (a named user who may read it) and an
// extended attribute of its own: the new listing keeps both, so the named
// user keeps his access and the owning group gains none.
TEST(RealLife, ReplacedListingKeepsItsAclAndAttributes) {
  SKIP_ON_WINDOWS("Windows listings keep their folder's security");
  if (RunShell("/", "command -v setfacl && command -v getfacl").status != 0) {
    GTEST_SKIP() << "setfacl and getfacl (Debian: acl) are not installed";
  }
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "NEW.TXT", kYesterday);
  ASSERT_EQ(chmod((dir / "NEW.TXT").c_str(), 0640), 0);
  RunResult set = RunShell(dir.path(), "setfacl -m u:nobody:r NEW.TXT 2>&1");
  if (set.status != 0) GTEST_SKIP() << "no ACLs on this file system: " << set.output;
  if (setxattr((dir / "NEW.TXT").c_str(), "user.board", "night", 5, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system: "
                 << std::strerror(errno);
  }
  const std::string before = RunShell(dir.path(), "getfacl -c NEW.TXT").output;
  const mode_t modeBefore = ModeOf(dir / "NEW.TXT");
  RunResult run = RunQxlst(dir.path(), {});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFile(dir / "NEW.TXT").find(kYesterday), std::string::npos);
  EXPECT_EQ(RunShell(dir.path(), "getfacl -c NEW.TXT").output, before);
  EXPECT_EQ(ModeOf(dir / "NEW.TXT"), modeBefore);
  char value[16] = {};
  EXPECT_EQ(getxattr((dir / "NEW.TXT").c_str(), "user.board", value, sizeof value), 5);
  EXPECT_EQ(std::string(value), "night");
  EXPECT_FALSE(HasTemporaryFile(dir.path()));
}

TEST(RealLife, ReplacedListingKeepsItsPermissions) {
  SKIP_ON_WINDOWS("Windows has no POSIX permission bits (the new listing "
                  "takes the old one's attributes instead)");
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=OLD.TXT", "FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "OLD.TXT", kYesterday);
  ASSERT_EQ(chmod((dir / "OLD.TXT").c_str(), 0604), 0);
  ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
  EXPECT_NE(ReadFile(dir / "OLD.TXT").find(kFileLine), std::string::npos);
  EXPECT_EQ(ModeOf(dir / "OLD.TXT") & 07777, 0604u);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(dir / "NEW.TXT") & 07777, 0666u & ~mask);
}

// Listings linked into a web or door directory keep their links, on a
// night with files and on one without.
TEST(RealLife, SymlinkedListingKeepsItsLink) {
  SKIP_ON_WINDOWS(kNoUnixLinks);
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "www").c_str(), 0700), 0);
  ASSERT_EQ(symlink("www/NEW.TXT", (dir / "NEW.TXT").c_str()), 0);
  WriteFile(dir / "www/NEW.TXT", kYesterday);
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
  const struct {
    const char* night;
    std::string uploads;
    bool listed;
  } nights[] = {
      {"files", kUploads, true},
      {"no files", "", false},
      {"files again", kUploads, true},
  };
  for (const auto& n : nights) {
    SCOPED_TRACE(n.night);
    WriteFile(dir / "UPLOADS.LST", n.uploads);
    ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "NEW.TXT")));
    EXPECT_EQ(LinkTarget(dir / "NEW.TXT"), "www/NEW.TXT");
    EXPECT_EQ(FileExists(dir / "www/NEW.TXT"), n.listed);
    if (n.listed) {
      EXPECT_NE(ReadFile(dir / "www/NEW.TXT").find(kFileLine),
                std::string::npos);
    }
    EXPECT_EQ(ListDir(dir / "www"),
              n.listed ? Names{"NEW.TXT"} : Names{});
  }
}

// A listing with a second name is written in place, so that the other
// name sees it too.
TEST(RealLife, HardLinkedListingIsWrittenInPlace) {
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "NEW.TXT", kYesterday);
  ASSERT_EQ(link((dir / "NEW.TXT").c_str(), (dir / "DOOR.TXT").c_str()), 0);
  ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
  EXPECT_NE(ReadFile(dir / "DOOR.TXT").find(kFileLine), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "DOOR.TXT"), ReadFile(dir / "NEW.TXT"));
}

// Permissions decide for a user, not for root: as root the run is made by
// "nobody", in a directory given to him.

bool CanRunAsNobody() {
  if (geteuid() != 0) return true;
  return RunShell("/", "su -s /bin/sh nobody -c 'test -x " +
                           std::string(QXLST_BINARY) + "' 2>/dev/null")
             .status == 0;
}

RunResult RunAsUser(const ScratchDir& dir, const std::string& args = "",
                    Program program = Program::kShipped) {
  if (geteuid() != 0) {
    return RunShell(dir.path(), ProgramCommand(program) + " " + args + " 2>&1");
  }
  return RunShell(dir.path(), "su -s /bin/sh nobody -c '" +
                                  ProgramCommand(program) + " " + args +
                                  "' 2>&1");
}

// Gives the scratch directory (not the names given in except) to nobody.
void GiveToNobody(const ScratchDir& dir, const Names& except = {}) {
  if (geteuid() != 0) return;
  ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
  for (const std::string& name : ListDir(dir.path())) {
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    ASSERT_EQ(lchown((dir / name).c_str(), kNobody, kNobody), 0);
  }
}

// A user who may only read the board's directory holds every lock he can
// get on it, and on the lock file a killed run left: the run goes on.
TEST(RealLife, ReaderOfTheDirectoryCannotHoldUpItsRun) {
  SKIP_ON_WINDOWS("the Windows lock is a named mutex");
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  ScratchDir dir;
  PutOneJobBoard(dir);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  {
    LockHolder killed(dir.path());
    ASSERT_TRUE(killed.locked()) << killed.said();
    killed.Kill();
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t reader = fork();
  if (reader == 0) {
    // What nobody got, as a byte: 'd' the directory, 'f' the lock file.
    std::string got;
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
      int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
      if (directory >= 0 && flock(directory, LOCK_EX | LOCK_NB) == 0) {
        got += 'd';
      }
      int file = open((dir / kLockFile).c_str(), O_RDONLY);
      struct flock shared = {};
      shared.l_type = F_RDLCK;
      if (file >= 0 && (flock(file, LOCK_SH | LOCK_NB) == 0 ||
                        fcntl(file, F_OFD_SETLK, &shared) == 0)) {
        got += 'f';
      }
    }
    got += '\n';
    ssize_t ignored = write(ready[1], got.data(), got.size());
    (void)ignored;
    pause();
    _exit(0);
  }
  close(ready[1]);
  char got[8] = {};
  ssize_t n = read(ready[0], got, sizeof got);
  close(ready[0]);
  RunResult run = RunShortPatience(dir);
  kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), "d\n")
      << "nobody could lock the lock file";
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find(kWaiting), std::string::npos) << run.output;
  EXPECT_NE(ReadFile(dir / "OUT.TXT").find(kFileLine), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / kLockFile));
}

// The sysop ran qxlst by hand as root and killed it: the board's own user
// takes the lock file over. One he cannot even read may be a live run's:
// his run waits, then names it.
TEST(RealLife, AnotherUsersLockFileInTheBoardsDirectory) {
  SKIP_ON_WINDOWS("the Windows lock is a named mutex");
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run qxlst as nobody here";
  {
    SCOPED_TRACE("root's killed run");
    ScratchDir dir;
    PutOneJobBoard(dir);
    GiveToNobody(dir);
    LockHolder root(dir.path());
    ASSERT_TRUE(root.locked()) << root.said();
    root.Kill();
    ASSERT_TRUE(fs::exists(dir / kLockFile));
    RunResult run = RunAsUser(dir, "", Program::kShortPatience);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(dir / kLockFile));
    EXPECT_NE(ReadFile(dir / "OUT.TXT").find(kFileLine), std::string::npos);
  }
  {
    SCOPED_TRACE("a file that nobody cannot read");
    ScratchDir dir;
    PutOneJobBoard(dir);
    WriteFile(dir / kLockFile, LockRecord(EndedProcess(), ThisHost()));
    ASSERT_EQ(chmod((dir / kLockFile).c_str(), 0600), 0);
    GiveToNobody(dir, {kLockFile});
    RunResult run = RunAsUser(dir, "", Program::kShortPatience);
    EXPECT_EQ(run.status, 5) << run.output;
    EXPECT_NE(run.output.find(GaveUp(".qxlst.lock of user root, which this "
                                     "user cannot read")),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(dir / kLockFile));
    EXPECT_EQ(ReadFile(dir / "OUT.TXT"), kYesterday);
  }
}

TEST(RealLife, PermissionsOfTheListingAndItsDirectory) {
  SKIP_ON_WINDOWS("Windows has no POSIX permission bits");
  if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run qxlst as nobody here";
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "locked").c_str(), 0700), 0);
  WriteFile(dir / "locked/NEW.TXT", kYesterday);
  WriteFile(dir / "RO.TXT", kYesterday);
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "QXLST.CFG", Config({"FILE=locked/NEW.TXT"}));
  GiveToNobody(dir);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "locked/NEW.TXT").c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod((dir / "RO.TXT").c_str(), 0444), 0);
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0500), 0);
  // A directory that takes no new names: the listing is written in place.
  RunResult inPlace = RunAsUser(dir);
  EXPECT_EQ(inPlace.status, 0) << inPlace.output;
  EXPECT_NE(ReadFile(dir / "locked/NEW.TXT").find(kFileLine),
            std::string::npos);
  // A listing the run may not write is refused and left alone.
  WriteFile(dir / "QXLST.CFG", Config({"FILE=RO.TXT"}));
  RunResult refused = RunAsUser(dir);
  chmod((dir / "locked").c_str(), 0700);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(LastLine(refused.output), "ERROR - Cannot open output file: RO.TXT");
  EXPECT_EQ(ReadFile(dir / "RO.TXT"), kYesterday);
}

// What --check foresees of the run's permissions, each as the run then
// meets it: a listing or a folder it may not write, a packet folder that
// takes no new files.
TEST(RealLife, CheckForeseesWhatTheRunMayNotWrite) {
  SKIP_ON_WINDOWS("Windows has no POSIX permission bits");
  if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run qxlst as nobody here";
  const std::string ends = "; a run ends with status 2 (\"ERROR - Cannot "
                           "open output file: ";
  const struct {
    const char* name;
    Names jobs;
    std::string finding;  // the check's one line
    int status;           // the run's
    std::string lastLine;
  } cases[] = {
      {"a listing read-only for the run", {"FILE=RO.TXT"},
       "QXLST.CFG:4: error: listing \"RO.TXT\" is read-only for the run" +
           ends + "RO.TXT\")\n1 error, 0 warnings\n",
       2, "ERROR - Cannot open output file: RO.TXT"},
      {"a new listing in a folder that takes no new files",
       {"FILE=locked/NONE.TXT"},
       "QXLST.CFG:4: error: the run cannot make files in \"locked\"" + ends +
           "locked/NONE.TXT\")\n1 error, 0 warnings\n",
       2, "ERROR - Cannot open output file: locked/NONE.TXT"},
      {"a listing in a folder that takes no new files",
       {"FILE=locked/NEW.TXT"},
       "QXLST.CFG:4: warning: the run cannot make files in \"locked\", so "
       "the listing is written in place, not replaced when complete\n"
       "0 errors, 1 warning\n",
       0, ""},
      {"a packet folder that takes no new files",
       {"ADDRESS=2:250/100", "FILE=inbound /PKT=NORDLYS.FILES"},
       "QXLST.CFG:5: error: the run cannot make files in \"inbound\"" + ends +
           "inbound\")\n1 error, 0 warnings\n",
       2, "ERROR - Cannot open output file: inbound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "locked"));
    ASSERT_TRUE(MakeDirectory(dir / "inbound"));
    WriteFile(dir / "locked/NEW.TXT", kYesterday);
    WriteFile(dir / "RO.TXT", kYesterday);
    WriteFile(dir / "UPLOADS.LST", kUploads);
    WriteFile(dir / "QXLST.CFG", Config(c.jobs));
    GiveToNobody(dir);
    if (geteuid() == 0) {
      ASSERT_EQ(chown((dir / "locked/NEW.TXT").c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod((dir / "RO.TXT").c_str(), 0444), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0500), 0);
    ASSERT_EQ(chmod((dir / "inbound").c_str(), 0500), 0);
    RunResult check = RunAsUser(dir, "--check");
    RunResult run = RunAsUser(dir);
    chmod((dir / "locked").c_str(), 0700);
    chmod((dir / "inbound").c_str(), 0700);
    EXPECT_EQ(check.output, c.finding);
    EXPECT_EQ(check.status, c.status == 0 ? 1 : 2);
    EXPECT_EQ(run.status, c.status) << run.output;
    if (c.status != 0) {
      EXPECT_EQ(LastLine(run.output), c.lastLine);
    }
    EXPECT_EQ(ReadFile(dir / "RO.TXT"), kYesterday);
    EXPECT_EQ(ListDir(dir / "locked"), Names{"NEW.TXT"});
    EXPECT_TRUE(ListDir(dir / "inbound").empty());
    EXPECT_EQ(ReadFile(dir / "locked/NEW.TXT").find(kFileLine) !=
                  std::string::npos,
              c.status == 0);
  }
}

// A shared directory with the sticky bit (as /tmp has it) lets nobody but
// its owner rename over another user's file: such a listing, writable for
// the run, is written in place, as it always was.
TEST(RealLife, AnotherUsersListingInAStickyDirectory) {
  SKIP_ON_WINDOWS("Windows has no POSIX permission bits");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to two users";
  if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run qxlst as nobody here";
  ScratchDir dir;
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
  WriteFile(dir / "NEW.TXT", kYesterday);
  ASSERT_EQ(chmod((dir / "NEW.TXT").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  RunResult result = RunAsUser(dir);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(ReadFile(dir / "NEW.TXT").find(kFileLine), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((dir / "NEW.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);  // still root's
}

// Another user (nobody) plants a link or a hard link under a listing's
// name in a directory shared by all (sticky, writable for all, as /tmp),
// leading to a file of the run's user (root): the listing is refused and
// the check says so; the file is never written, made or deleted. A link of
// the run's own user there is followed as anywhere.
TEST(RealLife, LinksPlantedInASharedDirectoryAreRefused) {
  SKIP_ON_WINDOWS(kNoUnixLinks);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's links";
  enum class Plant { kLink, kHardLink };
  const struct {
    const char* name;
    Plant plant;
    bool targetExists;
    bool nothingListed;
    uid_t owner;  // of the planted link
    bool refused;
  } cases[] = {
      {"link to a file", Plant::kLink, true, false, kNobody, true},
      {"link to a missing file", Plant::kLink, false, false, kNobody, true},
      {"link, on a night without files", Plant::kLink, true, true, kNobody, true},
      {"hard link", Plant::kHardLink, true, false, 0, true},
      {"the run's own link", Plant::kLink, true, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir home, shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    const std::string listing = shared / "NEW.TXT";
    const std::string victim = home / "victim";
    if (c.targetExists) WriteFile(victim, "precious\n");
    if (c.plant == Plant::kLink) {
      ASSERT_EQ(symlink(victim.c_str(), listing.c_str()), 0);
      ASSERT_EQ(lchown(listing.c_str(), c.owner, c.owner), 0);
    } else {
      ASSERT_EQ(link(victim.c_str(), listing.c_str()), 0);
    }
    WriteFile(home / "QXLST.CFG", Config({"FILE=" + listing}));
    WriteFile(home / "UPLOADS.LST", c.nothingListed ? "" : kUploads);
    RunResult check = RunQxlst(home.path(), {"--check"});
    RunResult run = RunQxlst(home.path(), {});
    if (!c.refused) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_NE(ReadFile(victim).find(kFileLine), std::string::npos);
      continue;
    }
    EXPECT_NE(check.output.find(
                  "error: listing \"" + listing +
                  "\" leads through another user's link, or to another "
                  "user's file or a second name of one, in a directory shared "
                  "by all (sticky and writable for all); a run ends with "
                  "status 2"),
              std::string::npos)
        << check.output;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(LastLine(run.output), "ERROR - Cannot open output file: " + listing);
    if (c.targetExists) {
      EXPECT_EQ(ReadFile(victim), "precious\n");
    } else {
      EXPECT_FALSE(FileExists(victim));
    }
    EXPECT_TRUE(FileExists(listing));
  }
}

// The board's state in a directory shared by all (sticky, writable for
// all): a link that another user planted under its name is never read or
// written through, but kept aside, and the night goes on without it; the
// directory owner's state, which the run may read but not write, ends the
// run with the I/O report before the packet is named.
TEST(RealLife, AnotherUsersStateInASharedDirectory) {
  SKIP_ON_WINDOWS(kNoUnixLinks);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run qxlst as nobody here";
  const std::string state =
      "qxlst board state, version 1: written by qxlst under its lock; do not "
      "edit\nserial 99999999999999\nend\n";
  const std::string said =
      "qxlst: .qxlst.state is another user's, or reached through another "
      "user's link, in a directory shared by all (sticky and writable for "
      "all); ";
  enum class Plant { kLink, kOthersFile };
  const struct {
    const char* name;
    Plant plant;
    bool asNobody;  // the run's user; root otherwise
  } cases[] = {
      {"a link of nobody's, run by root", Plant::kLink, false},
      {"root's state in root's directory, run by nobody", Plant::kOthersFile,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir home, shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    WriteFile(shared / "UPLOADS.LST", kUploads);
    WriteFile(shared / "QXLST.CFG",
              Config({"ADDRESS=2:250/100", "FILE=in /PKT=TEST.FILES"}));
    ASSERT_TRUE(MakeDirectory(shared / "in"));
    ASSERT_EQ(chmod((shared / "in").c_str(), 0777), 0);
    const std::string victim = home / "victim";
    WriteFile(victim, state);
    if (c.plant == Plant::kLink) {
      ASSERT_EQ(symlink(victim.c_str(), (shared / ".qxlst.state").c_str()), 0);
      ASSERT_EQ(lchown((shared / ".qxlst.state").c_str(), kNobody, kNobody),
                0);
    } else {
      WriteFile(shared / ".qxlst.state", state);
    }
    RunResult run = c.asNobody ? RunAsUser(shared) : RunQxlst(shared.path(), {});
    EXPECT_EQ(ReadFile(victim), state);
    if (c.plant == Plant::kLink) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_NE(run.output.find(said + "it is kept as .qxlst.state.damaged; "
                                       "this night goes on without what it "
                                       "held\n"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(LinkTarget(shared / ".qxlst.state.damaged"), victim);
      EXPECT_EQ(ListDir(shared / "in").size(), 1u);
      EXPECT_EQ(ReadFile(shared / ".qxlst.state").find("99999999999999"),
                std::string::npos);
    } else {
      // The directory's owner's file is read (its serial far past the
      // clock's holds the run up no more than a set-back clock would), but
      // nobody may not write it.
      EXPECT_EQ(run.status, EACCES) << run.output;
      EXPECT_EQ(LastLine(run.output), "qxlst: I/O error " +
                                          std::to_string(EACCES) + " (" +
                                          std::strerror(EACCES) +
                                          ") while creating .qxlst.state");
      EXPECT_EQ(ReadFile(shared / ".qxlst.state"), state);
      EXPECT_EQ(ListDir(shared / "in"), Names{});
    }
  }
}

// Two boards whose listings are one file (a hard link), run at once from
// their two directories: each writes it in place, one after the other, so
// that the file ends as one of them writes it alone, never a mix.
TEST(RealLife, OneListingOfTwoBoardsIsWrittenByOneRunAtATime) {
  SKIP_ON_WINDOWS("the Windows build replaces a hard-linked listing by a move");
  ScratchDir a, b, loneA, loneB;
  const struct {
    const ScratchDir* board;
    int areas;
  } boards[] = {{&a, 20000}, {&loneA, 20000}, {&b, 15000}, {&loneB, 15000}};
  for (const auto& board : boards) {
    WriteFile(*board.board / "QXLST.CFG", Config({"FILE=NEW.TXT /ACK"}));
    WriteFile(*board.board / "UPLOADS.LST", ManyAreas(board.areas));
  }
  ASSERT_EQ(RunQxlst(loneA.path(), {}).status, 0);
  ASSERT_EQ(RunQxlst(loneB.path(), {}).status, 0);
  const std::string byA = ReadFile(loneA / "NEW.TXT");
  const std::string byB = ReadFile(loneB / "NEW.TXT");
  WriteFile(a / "NEW.TXT", kYesterday);
  ASSERT_EQ(link((a / "NEW.TXT").c_str(), (b / "NEW.TXT").c_str()), 0);
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    Child first = Start(a.path(), Stdout::kToFile);
    Child second = Start(b.path(), Stdout::kToFile);
    Finish(first);
    Finish(second);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    const std::string left = ReadFile(a / "NEW.TXT");
    EXPECT_TRUE(left == byA || left == byB)
        << "a listing of " << left.size() << " bytes, neither board's ("
        << byA.size() << " or " << byB.size() << ")";
  }
}

// The listing's directory renamed while the listing is written: the
// replacement and its clean-up act on the directory that was opened, so
// the listing lands there, whole, and no temporary is left behind.
TEST(RealLife, ListingsDirectoryRenamedMidRun) {
  SKIP_ON_WINDOWS("a Windows folder cannot be renamed while a file in it is open");
  ScratchDir dir, lone;
  for (const ScratchDir* board : {&dir, &lone}) {
    WriteFile(*board / "QXLST.CFG", Config({"FILE=out/OUT.TXT"}));
    WriteFile(*board / "UPLOADS.LST", ManyAreas(20000));
    ASSERT_TRUE(MakeDirectory(*board / "out"));
    WriteFile(*board / "out/OUT.TXT", kYesterday);
  }
  ASSERT_EQ(RunQxlst(lone.path(), {}).status, 0);
  Child child = Start(dir.path(), Stdout::kStalledPipe);
  EXPECT_TRUE(WaitUntil(child, [&] { return HasTemporaryFile(dir / "out"); }));
  ASSERT_EQ(rename((dir / "out").c_str(), (dir / "moved").c_str()), 0);
  DrainAndFinish(child);
  EXPECT_EQ(child.status, 0);
  EXPECT_FALSE(HasTemporaryFile(dir / "moved"));
  EXPECT_TRUE(SameBytes(ReadFile(lone / "out/OUT.TXT"),
                        ReadFile(dir / "moved/OUT.TXT")));
}

// A run killed outright (SIGKILL, the OOM killer) leaves its temporary
// listing; the next run that writes a listing there removes it, and only
// what is its user's, of this boot and of a process that no longer runs.
TEST(RealLife, KilledRunsTemporaryIsRemovedByTheNext) {
  SKIP_ON_WINDOWS("the Windows build names its temporaries otherwise");
  std::string boot = ReadFile("/proc/sys/kernel/random/boot_id");
  boot.erase(std::remove(boot.begin(), boot.end(), '-'), boot.end());
  if (boot.size() < 8) GTEST_SKIP() << "the kernel gives no boot id here";
  boot.resize(8);
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", ManyAreas(20000));
  Child killed = Start(dir.path(), Stdout::kStalledPipe);
  ASSERT_TRUE(WaitUntil(killed, [&] { return HasTemporaryFile(dir.path()); }));
  kill(killed.pid, SIGKILL);
  DrainAndFinish(killed);
  ASSERT_TRUE(HasTemporaryFile(dir.path()));
  // What stays: another boot's, a running process's (this one), an older
  // name without either, and (as root) another user's.
  const std::string dead = std::to_string(killed.pid);
  const Names kept = {".qxlst-" + dead + "-00000000-aaaaaa",
                      ".qxlst-" + std::to_string(getpid()) + "-" + boot + "-bbbbbb",
                      ".qxlst-cccccc"};
  for (const std::string& name : kept) WriteFile(dir / name, "kept\n");
  const std::string others = ".qxlst-" + dead + "-" + boot + "-dddddd";
  if (geteuid() == 0) {
    WriteFile(dir / others, "kept\n");
    ASSERT_EQ(chown((dir / others).c_str(), kNobody, kNobody), 0);
  }
  WriteFile(dir / "UPLOADS.LST", kUploads);
  RunResult next = RunQxlst(dir.path(), {});
  EXPECT_EQ(next.status, 0) << next.output;
  Names left;
  for (const std::string& name : ListDir(dir.path())) {
    if (name.rfind(".qxlst-", 0) == 0) left.push_back(name);
  }
  Names expected = kept;
  if (geteuid() == 0) expected.push_back(others);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// ---------------------------------------------------------------------------
// The credit file.

// A board directory the run's user cannot write: the credit file cannot be
// made, and the check says so before the run ends on it.
TEST(RealLife, BoardDirectoryThatTakesNoCreditFile) {
  SKIP_ON_WINDOWS("Windows has no POSIX permission bits");
  if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run qxlst as nobody here";
  ScratchDir dir;
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "QXLST.CFG", Config({"FILE=out/NEW.TXT"}));
  ASSERT_TRUE(MakeDirectory(dir / "out"));
  GiveToNobody(dir);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  RunResult check = RunAsUser(dir, "--check");
  RunResult run = RunAsUser(dir);
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(check.output,
            "QXLST.CFG: error: the run cannot make its credit file "
            "QXLST151.$$$ in the current directory; a run ends with status 5 "
            "(\"ERROR: Cannot write to Temporary File: QXLST151.$$$\")\n"
            "1 error, 0 warnings\n");
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(run.status, 5) << run.output;
}

TEST(RealLife, PlantedCreditFileLinkLeavesItsTargetAlone) {
  SKIP_ON_WINDOWS(kNoUnixLinks);
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT /ACK"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "victim", "precious\n");
  ASSERT_EQ(symlink("victim", (dir / kCreditFile).c_str()), 0);
  RunResult result = RunQxlst(dir.path(), {});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(dir / "victim"), "precious\n");
  EXPECT_EQ(ListDir(dir.path()),
            (Names{"NEW.TXT", "QXLST.CFG", "UPLOADS.LST", "victim"}));
}

// A credit file left by an interrupted run never reaches the thanks.
TEST(RealLife, StaleCreditFileIsReplaced) {
  ScratchDir lone;
  WriteFile(lone / "QXLST.CFG", Config({"FILE=NEW.TXT /ACK"}));
  WriteFile(lone / "UPLOADS.LST", kUploads);
  ASSERT_EQ(RunQxlst(lone.path(), {}).status, 0);

  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT /ACK"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / kCreditFile, Crlf({"SOMEONE FROM LAST NIGHT"}));
  ASSERT_EQ(chmod((dir / kCreditFile).c_str(), 0400), 0);
  ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
  EXPECT_TRUE(SameBytes(ReadFile(lone / "NEW.TXT"), ReadFile(dir / "NEW.TXT")));
  EXPECT_EQ(ListDir(dir.path()), (Names{"NEW.TXT", "QXLST.CFG", "UPLOADS.LST"}));
}

TEST(RealLife, CreditFileNameTakenByADirectoryEndsWithStatus5) {
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  ASSERT_EQ(mkdir((dir / kCreditFile).c_str(), 0700), 0);
  RunResult result = RunQxlst(dir.path(), {});
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(LastLine(result.output),
            "ERROR: Cannot write to Temporary File: QXLST151.$$$");
  EXPECT_EQ(ListDir(dir.path()), (Names{"QXLST.CFG", kCreditFile, "UPLOADS.LST"}));
}

// ---------------------------------------------------------------------------
// Upload lists that cannot be read again, and paths that do not fit a line.

TEST(RealLife, UploadListThatCannotBeReadTwiceIsRefused) {
  const std::string reason =
      " is not a regular file: each listing reads it again from its start\n";
  {
    SCOPED_TRACE("FIFO without a writer");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
    ASSERT_EQ(mkfifo((dir / "UPLOADS.LST").c_str(), 0600), 0);
    RunResult result = RunQxlst(dir.path(), {});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.output.find("qxlst: UPLOADS.LST" + reason),
              std::string::npos);
    EXPECT_EQ(LastLine(result.output),
              "ERROR: Cannot open Input File: UPLOADS.LST");
    EXPECT_EQ(ListDir(dir.path()), (Names{"QXLST.CFG", "UPLOADS.LST"}));
  }
  {
    SCOPED_TRACE("pipe");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}, "/dev/stdin"));
    WriteFile(dir / "UPLOADS.LST", kUploads);
    RunResult result = RunShell(
        dir.path(), "cat UPLOADS.LST | " + ProgramCommand());
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.output.find("qxlst: /dev/stdin" + reason),
              std::string::npos);
    EXPECT_EQ(ListDir(dir.path()), (Names{"QXLST.CFG", "UPLOADS.LST"}));
  }
  if (!SkipCaseOnWindows("standard input from a regular file",
                         "Windows has no /dev/stdin for a configuration to "
                         "name")) {
    SCOPED_TRACE("standard input from a regular file still works");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG",
              Config({"FILE=A.TXT", "FILE=B.TXT"}, "/dev/stdin"));
    WriteFile(dir / "UPLOADS.LST", kUploads);
    RunResult result = RunShell(
        dir.path(), ProgramCommand() + " < UPLOADS.LST");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(ReadFile(dir / "B.TXT").find(kFileLine), std::string::npos);
  }
}

TEST(RealLife, LinesCutAt255AreRefused) {
  const std::string longPath(260, 'L');
  {
    SCOPED_TRACE("FILE= line");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Config({"FILE=" + longPath}));
    WriteFile(dir / "UPLOADS.LST", kUploads);
    RunResult result = RunQxlst(dir.path(), {});
    EXPECT_EQ(result.status, 2);
    // The message, like every exit-screen message, keeps 255 characters.
    EXPECT_EQ(LastLine(result.output),
              ("ERROR - Cannot open output file: " + longPath).substr(0, 255));
    // No listing; the credit file stays, as on every exit-screen road.
    EXPECT_EQ(ListDir(dir.path()),
              (Names{"QXLST.CFG", kCreditFile, "UPLOADS.LST"}));
  }
  {
    SCOPED_TRACE("FILE= line whose options are cut off");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG",
              Config({"FILE=NEW.TXT" + std::string(250, ' ') + "/COLOUR"}));
    WriteFile(dir / "UPLOADS.LST", kUploads);
    RunResult result = RunQxlst(dir.path(), {});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(LastLine(result.output),
              "ERROR - Cannot open output file: NEW.TXT");
    EXPECT_FALSE(FileExists(dir / "NEW.TXT"));
  }
  {
    SCOPED_TRACE("INPUT= line");
    ScratchDir dir;
    WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}, longPath));
    RunResult result = RunQxlst(dir.path(), {});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(LastLine(result.output),
              ("ERROR: Cannot open Input File: " + longPath).substr(0, 255));
  }
}

TEST(RealLife, LongConfigurationPathIsUsedWhole) {
  SKIP_ON_WINDOWS("the narrow Windows API caps paths at 260 characters");
  ScratchDir dir;
  std::string relative;
  for (int i = 0; i < 5; ++i) {
    relative += std::string(58, static_cast<char>('a' + i)) + "/";
    ASSERT_EQ(mkdir((dir / relative).c_str(), 0700), 0);
  }
  relative += "QXLST.CFG";
  ASSERT_GE(relative.size(), 290u);
  WriteFile(dir / relative, Config({"FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  RunResult result = RunQxlst(dir.path(), {relative});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(ReadFile(dir / "NEW.TXT").find(kFileLine), std::string::npos);
}

}  // namespace
