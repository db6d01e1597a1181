// Runs of qxlst that a test steers while they go: started in the
// background, held at a known point (a FIFO, a standard output nobody
// reads), signalled, and waited for. Every wait has a generous limit so
// that a fault cannot hang the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e_support.h"

inline constexpr auto kPatience = std::chrono::seconds(30);

struct Child {
  pid_t pid = -1;
  int status = -1;  // exit status once ended; -1 while running or signalled
  int signal = 0;
  int stalledOutput = -1;  // kStalledPipe: the reading end, never read
};

enum class Stdout {
  kToFile,
  kClosed,
  kAllClosed,
  kReaderGone,
  kFull,
  kStalledPipe,  // a pipe that nobody reads: the run blocks once it is full
  kToTerminal,   // StartOptions::terminal
};

struct StartOptions {
  std::string logPath = "/dev/null";  // kToFile: where the output goes
  Program program = Program::kShipped;
  std::vector<std::string> args;
  std::vector<int> ignoredSignals;  // inherited as ignored, as a shell does
  std::vector<std::string> env;     // "NAME=VALUE" entries to set
  int terminal = -1;  // kToTerminal: the pseudo-terminal's follower side
};

// Starts qxlst in dir with standard input from /dev/null and standard
// output (and error) as mode says.
Child Start(const std::string& dir, Stdout mode,
            const StartOptions& options = {});
Child Start(const std::string& dir, Stdout mode, const std::string& logPath);

// True once the child has ended, its status or signal recorded.
bool Ended(Child& child);
// Waits for the child to end; kills it (a failure) when it takes far too
// long.
void Finish(Child& child);
// Reads everything a kStalledPipe child writes until it ends, and returns it.
std::string DrainAndFinish(Child& child);

// Waits until ready() holds while the child still runs.
template <typename Ready>
bool WaitUntil(Child& child, Ready ready) {
  auto limit = std::chrono::steady_clock::now() + kPatience;
  while (!ready()) {
    if (Ended(child) || std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Opens the FIFO's writing end once qxlst has opened it for reading.
int OpenFifoWriter(Child& child, const std::string& fifo);

bool WriteAll(int fd, std::string_view bytes);

// The helper qxlst_lock_holder, holding dir's lock as a run does until it
// is stopped or killed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& dir);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool locked() const { return locked_; }
  // What it said on taking the lock: "locked", or "not locked: why".
  const std::string& said() const { return said_; }
  pid_t pid() const { return pid_; }
  // Ends it as a run ends (POSIX: SIGTERM), the lock given up.
  void Stop();
  // Ends it without its giving up the lock, as a run is killed: the
  // Windows mutex is left abandoned, the POSIX lock file left behind.
  void Kill();

 private:
  static inline int count_ = 0;  // a log of its own for each holder
  std::string log_;
  Child child_;
  pid_t pid_ = -1;
  std::string said_;
  bool locked_ = false;
};
