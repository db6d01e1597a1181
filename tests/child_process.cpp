/*
 * Starts a program in the background with a chosen kind of standard output and tracks it through a
 * Child until it is reaped. Start forks and hands the caller a pid and, for a stalled pipe, its
 * reading end. Ended polls without blocking and records the outcome, Finish repeats that up to a
 * time limit and then kills, and LockHolder builds on both.
 */
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

Child Start(const std::string& dir, Stdout mode, const std::string& logPath) {
  StartOptions options;
  options.logPath = logPath;
  return Start(dir, mode, options);
}

Child Start(const std::string& dir, Stdout mode, const StartOptions& options) {
  int pipeFds[2] = {-1, -1};
  if (mode == Stdout::kReaderGone || mode == Stdout::kStalledPipe) {
    if (pipe(pipeFds) != 0) return {};
    if (mode == Stdout::kReaderGone) {
      close(pipeFds[0]);  // gone before the first write
      pipeFds[0] = -1;
    }
  }
  std::vector<std::string> argv = ProgramArgv(options.program);
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    int out = -1;
    switch (mode) {
      case Stdout::kToFile:
        // Opened after the chdir, so a relative logPath is taken from dir.
        out = open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                   0600);
        break;
      case Stdout::kReaderGone:
      case Stdout::kStalledPipe:
        out = pipeFds[1];
        break;
      case Stdout::kFull:
        out = open("/dev/full", O_WRONLY);
        break;
      case Stdout::kToTerminal:
        out = options.terminal;
        break;
      default:
        break;
    }
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    } else {
      close(1);
      // With 0 in use and 1 just closed, this open gets descriptor 1; closing it after the dup2
      // leaves 1 closed again and 2 on /dev/null.
      int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, 2);
      close(devNull);
    }
    if (mode == Stdout::kAllClosed) {
      close(0);
      close(2);
    }
    for (int fd = 3; fd < 64; ++fd) close(fd);
    // An ignored signal stays ignored across exec, so SIGPIPE is reset first; ignoredSignals can
    // still turn it off again.
    signal(SIGPIPE, SIG_DFL);
    for (int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
    for (const std::string& entry : options.env) {
      std::size_t equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(),
             1);
    }
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // While the parent held this writing end, the read loop in DrainAndFinish would never see end of
  // file.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  child.stalledOutput = pipeFds[0];
  return child;
}

bool Ended(Child& child) {
  int wstatus;
  if (waitpid(child.pid, &wstatus, WNOHANG) != child.pid) return false;
  if (WIFEXITED(wstatus)) child.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) child.signal = WTERMSIG(wstatus);
  // Clearing the pid keeps Finish and Kill from signalling a reaped process whose number may be in
  // use again.
  child.pid = -1;
  return true;
}

void Finish(Child& child) {
  auto limit = std::chrono::steady_clock::now() + kPatience;
  while (child.pid > 0 && !Ended(child)) {
    if (std::chrono::steady_clock::now() > limit) {
      ADD_FAILURE() << "qxlst did not end; killed";
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
      child.pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (child.stalledOutput >= 0) {
    close(child.stalledOutput);
    child.stalledOutput = -1;
  }
}

std::string DrainAndFinish(Child& child) {
  std::string output;
  if (child.stalledOutput >= 0) {
    char buffer[65536];
    ssize_t n;
    // Reading comes before Finish because a child blocked on a full pipe cannot end until it is
    // emptied.
    while ((n = read(child.stalledOutput, buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  Finish(child);
  return output;
}

int OpenFifoWriter(Child& child, const std::string& fifo) {
  int fd = -1;
  WaitUntil(child, [&] {
    // A non-blocking open for writing fails until the FIFO has a reader, so each failure means try
    // again; the result stays -1 if the child ends first.
    fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    return fd >= 0;
  });
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  return write(fd, bytes.data(), bytes.size()) ==
         static_cast<ssize_t>(bytes.size());
}

LockHolder::LockHolder(const std::string& dir)
    : log_(dir + "-holder" + std::to_string(++count_)) {
  StartOptions options;
  options.program = Program::kLockHolder;
  options.logPath = log_;
  child_ = Start(dir, Stdout::kToFile, options);
  // Kept apart because child_.pid turns to -1 once the holder is reaped.
  pid_ = child_.pid;
  // One line, in a text-mode standard output under Wine.
  std::string line;
  // The newline shows that the line is complete; "locked\r\n" is then trimmed to "locked".
  WaitUntil(child_, [&] { return (line = ReadFile(log_)).ends_with('\n'); });
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  said_ = line;
  locked_ = said_ == "locked";
}

LockHolder::~LockHolder() {
  Kill();
  unlink(log_.c_str());
}

void LockHolder::Stop() {
  if (child_.pid > 0) kill(child_.pid, SIGTERM);
  Finish(child_);
}

void LockHolder::Kill() {
  if (child_.pid > 0) kill(child_.pid, SIGKILL);
  Finish(child_);
}
