// Every file operation of the example run (and of the same configuration on
// an empty upload list), failed in turn with EIO and with ENOSPC, with
// yesterday's listings and the board's state in place. Each run must end on
// one of the program's roads (the exit screen where opening a file has its
// own status, the one-line I/O report otherwise), stop at once, leave the
// board's files as they were, and leave each listing either as yesterday's
// or as complete, and the state whole: the night before's, the one that
// holds tonight's serials, or the one that holds tonight's announcement
// too. A state that cannot be read is the one failure that the night goes
// on after, as a night without a state.
// Needs a build with QXLST_FAULT_INJECTION (and best QXLST_SANITIZE).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_support.h"

namespace {

constexpr std::string_view kConfigFile = "QXLST.CFG";
constexpr std::string_view kUploadList = "UPLOADS.LST";
constexpr std::string_view kCreditFile = "QXLST151.$$$";
// The example's header and footer files, which its colour job copies.
constexpr std::string_view kHeaderFile = "HEADER.ANS";
constexpr std::string_view kFooterFile = "FOOTER.ANS";
constexpr unsigned kRunTimeoutSeconds = 20;
// A fixed run time: the packet's name comes from it.
constexpr const char* kRunTime = "1798093800";
constexpr std::string_view kStateFile = ".qxlst.state";
constexpr std::string_view kDamagedStateFile = ".qxlst.state.damaged";
// The board's state of the night before: a serial a little past tonight's
// clock's (1798093800 * 32), and one file announced in the example's echo
// twelve nights ago, which tonight's list no longer holds.
constexpr std::string_view kLastNightsState =
    "qxlst board state, version 1: written by qxlst under its lock; do not "
    "edit\n"
    "serial 57539001700\n"
    "echo NORDLYS.FILES inbound\n"
    "file 20800 Games OLDGAME.ZIP 2026-12-12 41,000\n"
    "end\n";
// The packet of a night whose state could not be read: its serials ten
// minutes past the clock's, 1798093800 * 32 + 600 * 32, in 32 bits.
constexpr std::string_view kPacketPastADamagedState = "6597c800.pkt";

// One line of the hook's trace.
struct Operation {
  std::string kind;  // open, reopen, create, read, write, close, delete
  std::string path;
};

std::vector<Operation> ReadTrace(const std::string& path) {
  std::vector<Operation> operations;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    std::size_t tab1 = line.find('\t');
    std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
    operations.push_back(
        {line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
  }
  return operations;
}

struct HookedRun {
  int status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string output;
};

// Runs qxlst on the configuration in dir with the hook set up by env. The
// alarm survives exec, so a run that hangs ends by SIGALRM.
HookedRun RunWithHook(
    const std::string& dir,
    const std::vector<std::pair<std::string, std::string>>& env) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    for (const auto& [name, value] : env)
      setenv(name.c_str(), value.c_str(), 1);
    alarm(kRunTimeoutSeconds);
    std::string config(kConfigFile);
    execl(QXLST_BINARY, QXLST_BINARY, config.c_str(), nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  HookedRun run;
  char buffer[65536];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  return run;
}

// The bundled example, the same configuration on an empty upload list, in
// which every job lists nothing and its listing is deleted again, and the
// example's first night, without listings of the night before.
enum class Fixture { kExample, kNothingListed, kFirstNight };
constexpr Fixture kFixtures[] = {Fixture::kExample, Fixture::kNothingListed,
                                 Fixture::kFirstNight};

// The listings the example's configuration names, each there from the
// night before.
const std::vector<std::string> kListings = {"NEWFILES.TXT", "NEWMSG.TXT",
                                            "NEWANSI.TXT", "NEWALL.TXT"};

std::string Yesterday(const std::string& listing) {
  return "yesterday's " + listing + "\r\n";
}

// The example's announcement, commented out there, is switched on: its
// packet goes into this folder.
constexpr std::string_view kInbound = "inbound";

// The example's configuration with its /PKT= job and ADDRESS= line.
std::string ConfigurationWithPacket() {
  std::string config =
      ReadFile(std::string(QXLST_EXAMPLES) + "/" + std::string(kConfigFile));
  for (std::string_view line : {"ADDRESS=", "FILE=inbound /PKT="}) {
    const std::size_t at = config.find(";" + std::string(line));
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) config.erase(at, 1);
  }
  return config;
}

void PrepareFixture(const ScratchDir& dir, Fixture fixture) {
  for (const std::string& name : ListDir(QXLST_EXAMPLES)) {
    WriteFile(dir / name, ReadFile(std::string(QXLST_EXAMPLES) + "/" + name));
  }
  WriteFile(dir / kConfigFile, ConfigurationWithPacket());
  MakeDirectory(dir / kInbound);
  if (fixture != Fixture::kFirstNight) {
    for (const std::string& listing : kListings) {
      WriteFile(dir / listing, Yesterday(listing));
    }
  }
  if (fixture != Fixture::kFirstNight) {
    WriteFile(dir / kStateFile, std::string(kLastNightsState));
  }
  if (fixture == Fixture::kNothingListed) WriteFile(dir / kUploadList, "");
}

std::string_view StateBefore(Fixture fixture) {
  return fixture == Fixture::kFirstNight ? "" : kLastNightsState;
}

// A state that cannot be read is said, kept aside, and the night goes on.
bool ReadsTheState(const Operation& op) {
  return op.path == kStateFile && (op.kind == "open" || op.kind == "read");
}

// How a run must end when operation number failing (0-based) fails.
struct Outcome {
  int status;
  std::string lastLine;
  std::string road;  // for the tally
  // The last line starts with lastLine: it ends in a temporary's name.
  bool endsInATemporaryName = false;
  bool goesOn = false;  // the run does the rest of its work
};

std::string IoReport(int error, std::string_view doing, std::string_view path) {
  std::string line = "qxlst: I/O error " + std::to_string(error) + " (" +
                     std::strerror(error) + ") while ";
  line.append(doing);
  line += ' ';
  line.append(path);
  return line;
}

bool FirstOfItsKind(const std::vector<Operation>& ops, std::size_t failing) {
  for (std::size_t i = 0; i < failing; ++i) {
    if (ops[i].kind == ops[failing].kind && ops[i].path == ops[failing].path) {
      return false;
    }
  }
  return true;
}

Outcome Anticipated(const std::vector<Operation>& ops, std::size_t failing,
                    int error) {
  const Operation& op = ops[failing];
  if (ReadsTheState(op)) {
    return {0, "Returning to OS", "state unread, the night goes on", false,
            true};
  }
  // The opening failures that have a status and message of their own.
  if (op.kind == "open" && op.path == kConfigFile) {
    return {1, "ERROR: Cannot Open Configuration File: " + op.path, "status 1"};
  }
  if (op.kind == "open" && op.path == kUploadList) {
    return {3, "ERROR: Cannot open Input File: " + op.path, "status 3"};
  }
  if (op.kind == "create" && op.path == kCreditFile &&
      FirstOfItsKind(ops, failing)) {
    return {5, "ERROR: Cannot write to Temporary File: QXLST151.$$$",
            "status 5"};
  }
  // The state is the run's own file, with no refusal of its own: one that
  // cannot be written takes the I/O road, as any failure of a file written.
  if (op.kind == "walk" && op.path == kStateFile) {
    return {error, IoReport(error, "creating", op.path), "I/O report walk"};
  }
  // A listing's path, or a packet's folder, that cannot be walked.
  if (op.kind == "walk") {
    return {2, "ERROR - Cannot open output file: " + op.path, "status 2"};
  }
  if (op.kind == "create" && op.path != kCreditFile) {  // a listing
    return {2, "ERROR - Cannot open output file: " + op.path, "status 2"};
  }
  if (op.kind == "reopen" && op.path == kCreditFile) {
    return {6, "ERROR: Cannot re-open Temporary File: QXLST151.$$$",
            "status 6"};
  }
  // A directory that cannot be locked against a second run is not run in.
  if (op.kind == "lock") {
    return {5, "ERROR: Cannot write to Temporary File: QXLST151.$$$",
            "no lock"};
  }
  // Every job that names them opens them anew.
  bool opening = op.kind == "open" || op.kind == "reopen";
  if (opening && op.path == kHeaderFile) {
    return {7, "ERROR: Cannot open Header File: " + op.path, "status 7"};
  }
  if (opening && op.path == kFooterFile) {
    return {7, "ERROR: Cannot open Footer File: " + op.path, "status 7"};
  }
  static const std::map<std::string, std::string> kDoing = {
      {"read", "reading"},
      {"write", "writing"},
      {"close", "closing"},
      {"delete", "deleting"},
      {"create", "creating"},
      {"reopen", "reopening"},
      {"create-temporary", "creating"},
      {"delete-temporary", "deleting"},
      {"exchange", "replacing"},
      {"rename", "replacing"},
      {"delete-old", "removing the old file of"},
      {"name", "naming"},
      {"flush", "flushing"},
      {"open-directory", "opening the directory of"},
      {"flush-directory", "flushing the directory of"},
  };
  auto doing = kDoing.find(op.kind);
  std::string what = doing == kDoing.end() ? op.kind : doing->second;
  // A packet has no name before it is named: its flush names the
  // temporary beside it.
  if (op.kind == "flush" && op.path.ends_with(".pkt")) {
    const std::string folder = op.path.substr(0, op.path.rfind('/') + 1);
    return {error, IoReport(error, what, folder + ".qxlst-"),
            "I/O report flush of a packet", true};
  }
  return {error, IoReport(error, what, op.path), "I/O report " + op.kind};
}

// What a file the run writes holds once an operation has failed.
enum class Holds { kYesterday, kIncomplete, kComplete };

// The files on disk once operation failing has failed, besides the
// configuration and the upload list: yesterday's listings that were not yet
// replaced or deleted, and what the operations before it created (complete
// once closed) or renamed into place (complete). Temporary files are
// never among them.
std::map<std::string, Holds> FilesLeft(Fixture fixture,
                                       const std::vector<Operation>& ops,
                                       std::size_t failing) {
  std::map<std::string, Holds> left;
  if (fixture != Fixture::kFirstNight) {
    for (const std::string& listing : kListings) {
      left[listing] = Holds::kYesterday;
    }
  }
  for (std::size_t i = 0; i < failing; ++i) {
    const std::string& path = ops[i].path;
    if (path == kStateFile) continue;  // see StateLeft
    if (ops[i].kind == "create") left[path] = Holds::kIncomplete;
    // An exchange that found no old file to swap with is followed by the
    // rename that does the work.
    const bool swapped = ops[i].kind == "exchange" &&
                         !(i + 1 < ops.size() && ops[i + 1].kind == "rename" &&
                           ops[i + 1].path == path);
    if (ops[i].kind == "rename" || ops[i].kind == "name" || swapped) {
      left[path] = Holds::kComplete;
    }
    if (ops[i].kind == "delete") left.erase(path);
    if (ops[i].kind == "close" && left.count(path) &&
        left[path] == Holds::kIncomplete) {
      left[path] = Holds::kComplete;
    }
  }
  return left;
}

// How many times the operations before failing replaced the state: an
// exchange that found no old state is followed by the rename that does it.
int StateReplacements(const std::vector<Operation>& ops, std::size_t failing) {
  int replaced = 0;
  for (std::size_t i = 0; i < failing; ++i) {
    if (ops[i].path != kStateFile) continue;
    const bool renameFollows = i + 1 < ops.size() &&
                               ops[i + 1].kind == "rename" &&
                               ops[i + 1].path == kStateFile;
    if (ops[i].kind == "rename" ||
        (ops[i].kind == "exchange" && !renameFollows)) {
      ++replaced;
    }
  }
  return replaced;
}

// The complete run's state without tonight's file records: the state that
// holds tonight's serials, saved before the packet is named.
std::string WithoutNewFileRecords(const std::string& state,
                                  std::string_view before) {
  std::string kept;
  std::istringstream in(state);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("file ") &&
        std::string(before).find(line + "\n") == std::string::npos) {
      continue;
    }
    kept += line + "\n";
  }
  return kept;
}
struct NormalRun {
  int status = -1;
  std::string lastLine;
  std::vector<Operation> ops;
  std::map<std::string, std::string> files;
};

NormalRun TraceNormalRun(Fixture fixture) {
  NormalRun normal;
  ScratchDir dir;
  PrepareFixture(dir, fixture);
  HookedRun run = RunWithHook(
      dir.path(),
      {{"QXLST_FAULT_AT", "0"}, {"QXLST_FAULT_TRACE", dir / "trace"},
       {"QXLST_TEST_CLOCK", kRunTime}});
  normal.status = run.status;
  normal.lastLine = LastLine(run.output);
  normal.ops = ReadTrace(dir / "trace");
  for (const std::string& name : ListDir(dir.path())) {
    if (name != "trace" && name != kInbound) {
      normal.files[name] = ReadFile(dir / name);
    }
  }
  const std::string inbound = std::string(kInbound) + "/";
  for (const std::string& name : ListDir(dir / kInbound)) {
    normal.files[inbound + name] = ReadFile(dir / (inbound + name));
  }
  return normal;
}

const NormalRun& TheNormalRun(Fixture fixture) {
  static const std::map<Fixture, NormalRun> runs = {
      {Fixture::kExample, TraceNormalRun(Fixture::kExample)},
      {Fixture::kNothingListed, TraceNormalRun(Fixture::kNothingListed)},
      {Fixture::kFirstNight, TraceNormalRun(Fixture::kFirstNight)},
  };
  return runs.at(fixture);
}

bool HasOperation(const std::vector<Operation>& ops, std::string_view kind,
                  std::string_view path) {
  return std::any_of(ops.begin(), ops.end(), [&](const Operation& op) {
    return op.kind == kind && op.path == path;
  });
}

std::string FixtureName(Fixture fixture) {
  switch (fixture) {
    case Fixture::kExample:
      return "Example";
    case Fixture::kNothingListed:
      return "NothingListed";
    case Fixture::kFirstNight:
      return "FirstNight";
  }
  return "?";
}

TEST(FaultSweep, NormalRunsAreCountedAndLeaveNoCreditFile) {
  for (Fixture fixture : kFixtures) {
    SCOPED_TRACE(FixtureName(fixture));
    const NormalRun& normal = TheNormalRun(fixture);
    EXPECT_EQ(normal.status, 0);
    EXPECT_EQ(normal.lastLine, "Returning to OS");
    EXPECT_EQ(normal.files.count(std::string(kCreditFile)), 0u);
    EXPECT_GT(normal.ops.size(), 20u) << "the hook saw too few operations";
    // The header and footer are read even when nothing is listed.
    for (std::string_view file : {kHeaderFile, kFooterFile}) {
      for (std::string_view kind : {"open", "read", "close"}) {
        EXPECT_TRUE(HasOperation(normal.ops, kind, file)) << kind << " " << file;
      }
    }
    std::cout << "[ counted  ] " << FixtureName(fixture) << ": "
              << normal.ops.size() << " file operations\n";
  }
}

// A night whose state could not be read: it was kept aside (when there was
// one to keep), every other operation was done as on the night without the
// failure, the listings are complete, and the packet's serials are ten
// minutes past the clock's, in a state of their own.
void ExpectTheNightWentOn(Fixture fixture, const NormalRun& normal,
                          std::size_t failing, const ScratchDir& dir,
                          const std::vector<Operation>& ops) {
  // The reads stop at the failure; a file that was opened is closed; then
  // it is kept aside.
  std::vector<Operation> want(normal.ops.begin(),
                              normal.ops.begin() + failing + 1);
  std::size_t next = failing + 1;
  while (normal.ops[next].path == kStateFile &&
         normal.ops[next].kind == "read") {
    ++next;
  }
  if (normal.ops[next].path == kStateFile &&
      normal.ops[next].kind == "close") {
    if (normal.ops[failing].kind == "read") want.push_back(normal.ops[next]);
    ++next;
  }
  want.push_back({"rename", std::string(kStateFile)});
  want.insert(want.end(), normal.ops.begin() + next, normal.ops.end());
  // With last night's state kept aside, tonight's first finds none to swap.
  auto old = std::find_if(want.begin() + failing + 2, want.end(),
                          [](const Operation& op) {
                            return op.kind == "delete-old" &&
                                   op.path == kStateFile;
                          });
  if (fixture != Fixture::kFirstNight && old != want.end()) old->kind = "rename";
  const std::string inbound = std::string(kInbound) + "/";
  ASSERT_EQ(ops.size(), want.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    std::string path = want[i].path;
    if (path.starts_with(inbound)) {
      path = inbound + std::string(kPacketPastADamagedState);
    }
    EXPECT_EQ(ops[i].kind + " " + ops[i].path, want[i].kind + " " + path);
  }
  std::vector<std::string> names = {
      std::string(kConfigFile), std::string(kUploadList),
      std::string(kHeaderFile), std::string(kFooterFile), "trace",
      std::string(kInbound)};
  std::vector<std::string> packets;
  for (const auto& [name, bytes] : normal.files) {
    if (name.starts_with(inbound)) {
      packets.push_back(std::string(kPacketPastADamagedState));
    } else if (name != kStateFile) {
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
      }
      if (name.ends_with(".TXT")) {
        EXPECT_TRUE(SameBytes(bytes, ReadFile(dir / name))) << name;
      }
    }
  }
  if (fixture != Fixture::kFirstNight) {
    names.push_back(std::string(kDamagedStateFile));
    EXPECT_EQ(ReadFile(dir / kDamagedStateFile), kLastNightsState);
  }
  if (!packets.empty()) {
    names.push_back(std::string(kStateFile));
    EXPECT_TRUE(ReadFile(dir / kStateFile).find("\nserial 57539020800\n") !=
                std::string::npos)
        << ReadFile(dir / kStateFile);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDir(dir.path()), names);
  EXPECT_EQ(ListDir(dir / kInbound), packets);
}

class FaultSweep : public ::testing::TestWithParam<std::tuple<Fixture, int>> {};

TEST_P(FaultSweep, EveryOperationFailsOntoARoad) {
  const auto [fixture, error] = GetParam();
  const NormalRun& normal = TheNormalRun(fixture);
  ASSERT_EQ(normal.status, 0);
  ASSERT_FALSE(normal.ops.empty());
  std::map<std::string, int> tally;
  for (std::size_t failing = 0; failing < normal.ops.size(); ++failing) {
    const Operation& op = normal.ops[failing];
    SCOPED_TRACE("operation " + std::to_string(failing + 1) + ": " + op.kind +
                 " " + op.path + ", errno " + std::to_string(error));
    ScratchDir dir;
    PrepareFixture(dir, fixture);
    HookedRun run = RunWithHook(
        dir.path(), {{"QXLST_FAULT_AT", std::to_string(failing + 1)},
                     {"QXLST_FAULT_ERRNO", std::to_string(error)},
                     {"QXLST_FAULT_TRACE", dir / "trace"},
                     {"QXLST_TEST_CLOCK", kRunTime}});
    Outcome want = Anticipated(normal.ops, failing, error);
    ++tally[want.road];

    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.status, want.status);
    if (want.endsInATemporaryName) {
      EXPECT_TRUE(LastLine(run.output).starts_with(want.lastLine))
          << LastLine(run.output);
    } else {
      EXPECT_EQ(LastLine(run.output), want.lastLine);
    }

    // The board's files are untouched.
    for (std::string_view source :
         {kConfigFile, kUploadList, kHeaderFile, kFooterFile}) {
      EXPECT_TRUE(SameBytes(normal.files.at(std::string(source)),
                            ReadFile(dir / source)))
          << source;
    }
    std::vector<Operation> ops = ReadTrace(dir / "trace");
    if (want.goesOn) {
      ExpectTheNightWentOn(fixture, normal, failing, dir, ops);
      continue;
    }
    // The run does the same operations up to the failing one, then stops;
    // exactly the files the operations so far leave are there, and those
    // closed are whole.
    ASSERT_EQ(ops.size(), failing + 1);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      EXPECT_EQ(ops[i].kind + " " + ops[i].path,
                normal.ops[i].kind + " " + normal.ops[i].path);
    }
    std::map<std::string, Holds> left =
        FilesLeft(fixture, normal.ops, failing);
    std::vector<std::string> expectedNames = {
        std::string(kConfigFile), std::string(kUploadList),
        std::string(kHeaderFile), std::string(kFooterFile), "trace",
        std::string(kInbound)};
    // The state as the replacements before the failure left it, whole.
    const std::string states[] = {
        std::string(StateBefore(fixture)),
        WithoutNewFileRecords(normal.files.at(std::string(kStateFile)),
                              StateBefore(fixture)),
        normal.files.at(std::string(kStateFile))};
    const std::string& state = states[StateReplacements(normal.ops, failing)];
    if (!state.empty()) {
      expectedNames.push_back(std::string(kStateFile));
      EXPECT_TRUE(SameBytes(state, ReadFile(dir / kStateFile)));
    }
    // A packet is there once named, whole; its temporary never stays.
    std::vector<std::string> expectedPackets;
    const std::string inbound = std::string(kInbound) + "/";
    for (const auto& [name, holds] : left) {
      if (name.starts_with(inbound)) {
        expectedPackets.push_back(name.substr(inbound.size()));
      } else {
        expectedNames.push_back(name);
      }
      if (holds == Holds::kYesterday) {
        EXPECT_EQ(ReadFile(dir / name), Yesterday(name)) << name;
      }
      if (holds == Holds::kComplete && normal.files.count(name)) {
        EXPECT_TRUE(SameBytes(normal.files.at(name), ReadFile(dir / name)))
            << name;
      }
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(ListDir(dir.path()), expectedNames);
    EXPECT_EQ(ListDir(dir / kInbound), expectedPackets);
  }
  std::cout << "[ sweep    ] " << FixtureName(fixture) << ", errno " << error
            << ": " << normal.ops.size() << " injected failures:";
  for (const auto& [road, count] : tally) {
    std::cout << " " << road << " x" << count << ";";
  }
  std::cout << "\n";
}

// A run killed (SIGKILL, or SIGTERM, which the run's handler takes) just
// before any operation from its state's first save on: the next run's
// messages repeat none of its MSGIDs, the night's files are announced by
// one of the two, and the state is whole.
TEST(FaultSweep, RunKilledInThePacketsLifeIsFollowedByNewMsgids) {
  const NormalRun& normal = TheNormalRun(Fixture::kFirstNight);
  ASSERT_EQ(normal.status, 0);
  const auto firstSave = std::find_if(
      normal.ops.begin(), normal.ops.end(),
      [](const Operation& op) { return op.path == kStateFile; });
  ASSERT_NE(firstSave, normal.ops.end());
  const std::string stateStart = "qxlst board state, version 1:";
  for (std::size_t at = firstSave - normal.ops.begin(); at < normal.ops.size();
       ++at) {
    for (int signal : {SIGKILL, SIGTERM}) {
      SCOPED_TRACE("killed by " + std::string(strsignal(signal)) +
                   " before operation " + std::to_string(at + 1) + ": " +
                   normal.ops[at].kind + " " + normal.ops[at].path);
      ScratchDir dir;
      PrepareFixture(dir, Fixture::kFirstNight);
      HookedRun killed = RunWithHook(
          dir.path(), {{"QXLST_FAULT_AT", std::to_string(at + 1)},
                       {"QXLST_FAULT_SIGNAL", std::to_string(signal)},
                       {"QXLST_TEST_CLOCK", kRunTime}});
      EXPECT_TRUE(killed.signal == signal || killed.status == 255)
          << killed.status << " " << killed.signal;
      const std::vector<std::string> killedsPackets = ListDir(dir / kInbound);
      const std::set<std::string> before =
          MsgidsOfPackets(dir / kInbound, {});
      HookedRun next = RunWithHook(dir.path(), {{"QXLST_TEST_CLOCK", kRunTime}});
      EXPECT_EQ(next.status, 0) << next.output;
      const std::set<std::string> after =
          MsgidsOfPackets(dir / kInbound, killedsPackets);
      EXPECT_FALSE(before.empty() && after.empty()) << "nothing announced";
      for (const std::string& id : after) {
        EXPECT_EQ(before.count(id), 0u) << id;
      }
      const std::string state = ReadFile(dir / kStateFile);
      EXPECT_TRUE(state.starts_with(stateStart) && state.ends_with("\nend\n"))
          << state;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errno, FaultSweep,
    ::testing::Combine(::testing::ValuesIn(kFixtures),
                       ::testing::Values(EIO, ENOSPC)),
    [](const ::testing::TestParamInfo<std::tuple<Fixture, int>>& param) {
      return FixtureName(std::get<0>(param.param)) +
             (std::get<1>(param.param) == EIO ? "_EIO" : "_ENOSPC");
    });

}  // namespace
