// Packets named into one exFAT inbound, an image on a loop device mounted
// by Debian's exfat-fuse: there a rename with RENAME_NOREPLACE fails with
// EINVAL and a hard link with EPERM, so every name is taken under its
// claim. Boards that write into it at the same instant each get a packet
// of their own, whole, and leave no claim or temporary behind; a flush
// that the disk refuses is reported with the file that was flushed. As
// root only; where exFAT cannot be had the tests are skipped, saying why,
// unless QXLST_REQUIRE_EXFAT=1 (as on CI), which makes that a failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "listing_fixtures.h"

extern char** environ;

namespace {

using fixture::AreaStart;
using fixture::Entry;
using fixture::Join;
using fixture::Lines;
using fixture::Preamble;

// One clock for every board: all of them want the same first name, and a
// board's packet is the same bytes whatever name it gets.
const std::vector<std::string> kFixedClock = {"QXLST_TEST_CLOCK=1798093800",
                                              "TZ=UTC0"};
// 1798093800 * 32 in 32 bits: the first serial, and the first name.
constexpr unsigned kFirstSerial = 0x65977d00;
constexpr int kBoards = 6;
constexpr int kRounds = 5;
// A round takes well under a second; a run that hangs is killed.
constexpr auto kRoundPatience = std::chrono::seconds(20);

std::string PacketName(unsigned serial) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.pkt", serial);
  return name;
}

bool ExfatRequired() {
  const char* required = std::getenv("QXLST_REQUIRE_EXFAT");
  return required != nullptr && std::string(required) == "1";
}

#define EXFAT_UNAVAILABLE(reason)                          \
  do {                                                     \
    if (ExfatRequired()) {                                 \
      FAIL() << (reason) << ", and QXLST_REQUIRE_EXFAT=1"; \
    }                                                      \
    GTEST_SKIP() << (reason);                              \
  } while (false)

// Runs a shell command line, its output (and errors) read to the end.
// The mount's daemon outlives the command: nothing but its standard
// streams may pass on to it, or the read would wait for the daemon. The
// programs live in sbin, which a user's PATH may leave out.
RunResult Shell(const std::string& command) {
  const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command;
  int output[2];
  if (pipe(output) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0) _exit(127);
    dup2(in, 0);
    dup2(output[1], 1);
    dup2(output[1], 2);
    closefrom(3);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(output[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(output[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

// A command's output for a skip message: its lines joined.
std::string OneLine(const std::string& output) {
  std::string line;
  for (const std::string& part : SplitLines(output)) {
    if (part.empty()) continue;
    if (!line.empty()) line += "; ";
    line += part;
  }
  return line;
}

bool ExfatToolsInstalled() {
  return Shell(
             "command -v mkfs.exfat && command -v mount.exfat-fuse && "
             "command -v losetup")
             .status == 0;
}

constexpr const char* kNoTools =
    "mkfs.exfat or mount.exfat-fuse is missing (Debian packages exfatprogs "
    "and exfat-fuse)";
constexpr const char* kCannotMount =
    "cannot mount exFAT with exfat-fuse on a loop device here (Debian "
    "packages exfatprogs and exfat-fuse; /dev/fuse, loop devices): ";

// An exFAT file system of the test's own: an image on a loop device,
// mounted with exfat-fuse; with kSmallMemory the image lies on a small
// tmpfs that can be filled, after which no write reaches the disk. Every
// step taken is undone in reverse, however the test ends.
class ExfatMount {
 public:
  enum class Backing { kDisk, kSmallMemory };

  ExfatMount(const ScratchDir& dir, Backing backing)
      : store_(dir / "store"), point_(dir / "exfat") {
    const std::string image = ShellQuote(store_ + "/exfat.img");
    if (!MakeDirectory(store_) || !MakeDirectory(point_)) {
      reason_ = "cannot make the mount points";
      return;
    }
    const std::string store = ShellQuote(store_);
    if (backing == Backing::kSmallMemory &&
        !Step("mount -t tmpfs", "mount -t tmpfs -o size=8m qxlst-test " + store,
              // The loop device lets go of the image once it is detached.
              "for i in 1 2 3 4 5 6 7 8 9 10; do umount " + store +
                  " && exit 0; sleep 0.2; done; umount -l " + store)) {
      return;
    }
    if (!Step("mkfs.exfat",
              "truncate -s 32M " + image + " && mkfs.exfat " + image, "")) {
      return;
    }
    const RunResult loop = Shell("losetup -f --show " + image);
    if (loop.status != 0 || loop.output.empty()) {
      reason_ = "losetup: " + OneLine(loop.output);
      return;
    }
    const std::string device = ShellQuote(SplitLines(loop.output).front());
    undo_.push_back("losetup -d " + device);
    // The daemon keeps what it was given as output: never the pipe that
    // Shell reads to its end.
    const std::string said = ShellQuote(dir / "exfat-fuse.log");
    Step("mount.exfat-fuse",
         "mount.exfat-fuse " + device + " " + ShellQuote(point_) +
             " >/dev/null 2>" + said + " || { cat " + said + "; false; }",
         "umount " + ShellQuote(point_));
  }

  ~ExfatMount() {
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
      Shell(*undo);
    }
  }

  ExfatMount(const ExfatMount&) = delete;
  ExfatMount& operator=(const ExfatMount&) = delete;

  bool mounted() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  const std::string& point() const { return point_; }

  // Fills the tmpfs that holds the image, up to its last block.
  bool FillBacking() {
    Shell("dd if=/dev/zero of=" + ShellQuote(store_ + "/fill") + " bs=4k");
    return Shell("test \"$(df --output=avail " + ShellQuote(store_) +
                 " | tail -n 1)\" -eq 0")
               .status == 0;
  }

 private:
  // Runs command; on success its undo is kept, on failure the reason,
  // told by the step's name.
  bool Step(const std::string& name, const std::string& command,
            const std::string& undo) {
    const RunResult result = Shell(command);
    if (result.status != 0) {
      reason_ = name + ": " + OneLine(result.output);
      return false;
    }
    if (!undo.empty()) undo_.push_back(undo);
    return true;
  }

  std::string store_, point_, reason_;
  std::vector<std::string> undo_;
};

std::string GamesList() {
  return Crlf(Join({Preamble(), AreaStart("Games"),
                    Entry("CHESS.COM", "987",
                          "Tiny chess board for two players", "OLE BRUM"),
                    Entry("TETRIS.ZIP", "41,000", "Falling blocks",
                          "LARS TVEDT", "VGA colour")}));
}

// A board whose QXLST.CFG announces into inbound and whose LONE.CFG
// announces into a folder of its own, node 101 and up: each board's
// packet differs from the others' in its addresses only.
void WriteBoard(const std::string& board, int number,
                const std::string& inbound) {
  ASSERT_TRUE(MakeDirectory(board));
  ASSERT_TRUE(MakeDirectory(board + "/lone"));
  const Lines header = {
      "SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
      "ADDRESS=2:250/" + std::to_string(101 + number), "UPLINK=2:250/1"};
  WriteFile(board + "/QXLST.CFG",
            Crlf(Join({header, {"FILE=" + inbound + " /PKT=NORDLYS.FILES"}})));
  WriteFile(board + "/LONE.CFG",
            Crlf(Join({header, {"FILE=lone /PKT=NORDLYS.FILES"}})));
  WriteFile(board + "/UPLOADS.LST", GamesList());
}

// Starts the fixed-clock program in every board at one instant: each child
// waits on a pipe until the last one is forked and the pipe is closed.
std::vector<RunResult> RunTogether(const std::vector<std::string>& boards) {
  const std::vector<std::string> argv = ProgramArgv(Program::kTestClock);
  std::vector<std::string> environment = kFixedClock;
  for (char** entry = environ; *entry; ++entry) {
    const std::string e = *entry;
    if (!e.starts_with("QXLST_TEST_CLOCK=") && !e.starts_with("TZ=")) {
      environment.push_back(e);
    }
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  for (const std::string& e : environment) {
    envp.push_back(const_cast<char*>(e.c_str()));
  }
  envp.push_back(nullptr);

  int gate[2];
  if (pipe(gate) != 0) return {};
  std::vector<pid_t> pids;
  for (const std::string& board : boards) {
    const std::string log = board + ".log";
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      close(gate[0]);
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || chdir(board.c_str()) != 0) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // all of them go

  std::vector<RunResult> results(boards.size());
  const auto limit = std::chrono::steady_clock::now() + kRoundPatience;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (pids[i] < 0) continue;
    int status = 0;
    while (waitpid(pids[i], &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > limit) kill(pids[i], SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) results[i].status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) results[i].signal = WTERMSIG(status);
    results[i].output = ReadFile(boards[i] + ".log");
  }
  return results;
}

TEST(ExfatInbound, BoardsAtOnceEachNameAWholePacketOfTheirOwn) {
  SKIP_ON_WINDOWS(
      "the Windows build names its packets with MoveFileEx, "
      "which Wine carries out its own way");
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root for a loop device and a mount";
  }
  if (!ExfatToolsInstalled()) EXFAT_UNAVAILABLE(kNoTools);
  ScratchDir dir;
  ExfatMount disk(dir, ExfatMount::Backing::kDisk);
  if (!disk.mounted()) {
    EXFAT_UNAVAILABLE(std::string(kCannotMount) + disk.reason());
  }
  const std::string inbound = disk.point() + "/inbound";
  ASSERT_TRUE(MakeDirectory(inbound));
  // The mount is what it stands for: the kernel can neither rename without
  // replacing nor link there, so the runs must take the claim's road.
  {
    const std::string probe = inbound + "/probe", other = inbound + "/other";
    WriteFile(probe, "x");
    EXPECT_EQ(renameat2(AT_FDCWD, probe.c_str(), AT_FDCWD, other.c_str(),
                        RENAME_NOREPLACE),
              -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(link(probe.c_str(), other.c_str()), -1);
    EXPECT_EQ(errno, EPERM);
    ASSERT_EQ(unlink(probe.c_str()), 0);
  }

  // Each board's packet as a run alone makes it: a packet in the inbound
  // is whole when it is one of these, byte for byte.
  std::vector<std::string> boards;
  std::map<std::string, int> boardOfPacket;
  for (int b = 0; b < kBoards; ++b) {
    boards.push_back(dir / ("board" + std::to_string(b + 1)));
    WriteBoard(boards.back(), b, inbound);
    const RunResult lone =
        RunQxlst(boards.back(), {"LONE.CFG"}, kFixedClock, Program::kTestClock);
    ASSERT_EQ(lone.status, 0) << lone.output;
    const std::string packet =
        ReadFile(boards.back() + "/lone/" + PacketName(kFirstSerial));
    ASSERT_GT(packet.size(), 58u);
    boardOfPacket[packet] = b;
  }
  ASSERT_EQ(boardOfPacket.size(), static_cast<std::size_t>(kBoards));

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every run on a first night, so that all want the one name of one
    // serial, which only the claim keeps apart.
    for (const std::string& board : boards) {
      std::remove((board + "/.qxlst.state").c_str());
    }
    const std::vector<RunResult> runs = RunTogether(boards);
    ASSERT_EQ(runs.size(), boards.size());
    for (int b = 0; b < kBoards; ++b) {
      EXPECT_EQ(runs[b].status, 0)
          << "board " << b + 1 << ": " << runs[b].output;
    }
    // Every run so far took the first name free: exactly the first names,
    // one per run, and no claim or temporary left beside them.
    std::vector<std::string> names;
    for (int n = 0; n < kBoards * round; ++n) {
      names.push_back(PacketName(kFirstSerial + static_cast<unsigned>(n)));
    }
    EXPECT_EQ(ListDir(inbound), names);
    // One whole packet of each board per round.
    std::vector<int> packetsOf(kBoards, 0);
    for (const std::string& name : ListDir(inbound)) {
      const std::string packet = ReadFile(inbound + "/" + name);
      const auto board = boardOfPacket.find(packet);
      if (board == boardOfPacket.end()) {
        ADD_FAILURE() << name << " is no board's whole packet ("
                      << packet.size() << " bytes)";
        continue;
      }
      ++packetsOf[board->second];
    }
    for (int b = 0; b < kBoards; ++b) {
      EXPECT_EQ(packetsOf[b], round) << "packets of board " << b + 1;
    }
    if (HasFailure()) break;  // the later rounds would only repeat it
  }
}

// The flush reaches the disk through the exFAT daemon, which reports the
// loop device's failed writes: the report names the temporary file that
// was flushed, never the packet's name, which no file ever had.
TEST(ExfatInbound, FlushThatTheDiskRefusesNamesTheTemporaryFile) {
  SKIP_ON_WINDOWS("the Windows build's flush is not that of a Linux mount");
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root for a loop device and a mount";
  }
  if (!ExfatToolsInstalled()) EXFAT_UNAVAILABLE(kNoTools);
  ScratchDir dir;
  ExfatMount disk(dir, ExfatMount::Backing::kSmallMemory);
  if (!disk.mounted()) {
    EXFAT_UNAVAILABLE(std::string(kCannotMount) + disk.reason());
  }
  const std::string inbound = disk.point() + "/inbound";
  ASSERT_TRUE(MakeDirectory(inbound));
  const std::string board = dir / "board";
  WriteBoard(board, 0, inbound);
  ASSERT_TRUE(disk.FillBacking());

  const RunResult run = RunQxlst(board, {}, kFixedClock, Program::kTestClock);
  EXPECT_EQ(run.status, EIO) << run.output;
  const std::string report = LastLine(run.output);
  const std::string named = "qxlst: I/O error 5 (" +
                            std::string(std::strerror(EIO)) +
                            ") while flushing " + inbound + "/";
  ASSERT_EQ(report.rfind(named, 0), 0u) << report;
  const std::string file = report.substr(named.size());
  EXPECT_TRUE(file.starts_with(".qxlst-")) << file;
  EXPECT_EQ(file.find('/'), std::string::npos) << file;
  EXPECT_FALSE(file.ends_with(".pkt")) << file;
  // The temporary is gone again, and no packet was named.
  EXPECT_EQ(ListDir(inbound), std::vector<std::string>{});
}

}  // namespace
