#include "e2e_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

extern char** environ;

namespace {

// The first directory of PATH that holds name, or name itself.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string candidate(rest.substr(0, colon));
    candidate += "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
  }
  return name;
}

std::string WindowsBinary(Program program) {
  const char* name = "QXLST_WINDOWS_BINARY";
  if (program == Program::kShortPatience) {
    name = "QXLST_WINDOWS_SHORT_PATIENCE_BINARY";
  } else if (program == Program::kTestClock) {
    name = "QXLST_WINDOWS_TEST_CLOCK_BINARY";
  } else if (program == Program::kLockHolder) {
    name = "QXLST_WINDOWS_LOCK_HOLDER";
  } else if (program == Program::kFileHolder) {
    name = "QXLST_WINDOWS_FILE_HOLDER";
  }
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string LinuxBinary(Program program) {
#ifdef QXLST_SHORT_PATIENCE_BINARY
  if (program == Program::kShortPatience) return QXLST_SHORT_PATIENCE_BINARY;
#endif
#ifdef QXLST_LOCK_HOLDER_BINARY
  if (program == Program::kLockHolder) return QXLST_LOCK_HOLDER_BINARY;
#endif
#ifdef QXLST_TEST_CLOCK_BINARY
  if (program == Program::kTestClock) return QXLST_TEST_CLOCK_BINARY;
#endif
  (void)program;
  return QXLST_BINARY;
}


RunResult Spawn(const std::string& dir, const std::vector<std::string>& argv,
                const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (const std::string& entry : env) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string& e) {
                                       return e.rfind(name, 0) == 0;
                                     }),
                      environment.end());
    if (entry.size() > name.size()) environment.push_back(entry);
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  RunResult result;
  char buf[65536];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) result.output.append(buf, n);
  close(pipeFds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.signal = WTERMSIG(wstatus);
  }
  return result;
}

}  // namespace

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

RunResult RunQxlst(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, Program program) {
  std::vector<std::string> argv = ProgramArgv(program);
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result = Spawn(dir, argv, env);
  // Under load Wine now and then fails to start a program at all: not a
  // byte of output, which qxlst never gives but for an empty listing shown
  // off a terminal, whose second showing changes nothing. Nothing ran, so
  // the start is tried again, at most twice.
  for (int retry = 0;
       TestingWindowsBuild() && retry < 2 && result.output.empty(); ++retry) {
    std::cout << "Wine did not start the program; starting it again\n";
    result = Spawn(dir, argv, env);
  }
  return result;
}

RunResult RunShell(const std::string& dir, const std::string& command) {
  return Spawn(dir, {"/bin/sh", "-c", command}, {});
}

RunResult RunOnTerminal(const std::string& dir, const std::string& command) {
  if (!TestingWindowsBuild()) {
    return RunShell(dir, "script -qefc " + ShellQuote(command) +
                             " /dev/null </dev/null");
  }
  // Wine's console takes its width from the terminal, 80 columns when
  // script(1) gives none, and counts each byte of an escape sequence as a
  // column: a row that fills up is drawn again whole, escapes and all. No
  // test writes a row as long as this terminal is wide.
  const std::string line = "script -qefc " +
                           ShellQuote("stty cols 1000; " + command) +
                           " /dev/null </dev/null";
  RunResult result = RunShell(dir, line);
  // On a terminal Wine hides and shows the cursor around every write, so
  // no output at all is a start that failed, as in RunQxlst.
  for (int retry = 0; retry < 2 && result.output.empty(); ++retry) {
    std::cout << "Wine did not start the program; starting it again\n";
    result = RunShell(dir, line);
  }
  result.output = WithoutWineTerminalAdditions(result.output);
  return result;
}

std::string WithoutWineTerminalAdditions(std::string_view out) {
  constexpr std::string_view kHideCursor = "\x1b[?25l";
  constexpr std::string_view kShowCursor = "\x1b[?25h";
  // Trailing blanks of a write, as Wine draws them: ESC [ K ESC [ n C.
  constexpr std::string_view kBlanks = "\x1b[K\x1b[";
  std::string kept;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::string_view rest = out.substr(at);
    if (rest.starts_with(kHideCursor) || rest.starts_with(kShowCursor)) {
      at += kHideCursor.size();
      continue;
    }
    if (rest.starts_with(kBlanks)) {
      const std::size_t end =
          rest.find_first_not_of("0123456789", kBlanks.size());
      const std::size_t digits = end - kBlanks.size();
      if (end != std::string_view::npos && digits > 0 && digits <= 4 &&
          rest[end] == 'C') {
        const std::string count(rest.substr(kBlanks.size(), digits));
        kept.append(std::stoul(count), ' ');
        at += end + 1;
        continue;
      }
    }
    // A window title: OSC 0, 1 or 2, ended by BEL or by ESC backslash.
    if (rest.size() > 3 && rest.starts_with("\x1b]") &&
        (rest[2] == '0' || rest[2] == '1' || rest[2] == '2') &&
        rest[3] == ';') {
      const std::size_t end = rest.find_first_of("\x07\x1b", 4);
      if (end != std::string_view::npos && rest[end] == '\x07') {
        at += end + 1;
        continue;
      }
      if (end != std::string_view::npos && rest.substr(end, 2) == "\x1b\\") {
        at += end + 2;
        continue;
      }
    }
    // Wine moves to the next line with CR LF, and the terminal's driver
    // may make that LF a CR LF again.
    if (rest[0] == '\r') {
      const std::size_t end = rest.find_first_not_of('\r');
      if (end != std::string_view::npos && rest[end] == '\n') {
        at += end;
        continue;
      }
    }
    kept += rest[0];
    ++at;
  }
  return kept;
}

bool TestingWindowsBuild() { return !WindowsBinary(Program::kShipped).empty(); }

bool SkipCaseOnWindows(std::string_view name, std::string_view reason) {
  if (!TestingWindowsBuild()) return false;
  // Not gtest's own "SKIPPED" mark, which would make CTest count the
  // whole test as skipped although its other cases ran.
  std::printf("Case \"%.*s\" left out for the Windows build: %.*s\n",
              static_cast<int>(name.size()), name.data(),
              static_cast<int>(reason.size()), reason.data());
  return true;
}

std::vector<std::string> ProgramArgv(Program program) {
  if (!TestingWindowsBuild()) return {LinuxBinary(program)};
  static const std::string wine = FindOnPath("wine");
  return {wine, WindowsBinary(program)};
}

std::string ProgramCommand(Program program) {
  std::string command;
  for (const std::string& word : ProgramArgv(program)) {
    if (!command.empty()) command += ' ';
    command += ShellQuote(word);
  }
  return command;
}

std::set<std::string> MsgidsOfPackets(const std::string& folder,
                                      const std::vector<std::string>& skip) {
  std::set<std::string> ids;
  for (const std::string& name : ListDir(folder)) {
    if (!name.ends_with(".pkt")) continue;
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    const std::string packet = ReadFile(folder + "/" + name);
    for (std::size_t at = packet.find("\x01MSGID: "); at != std::string::npos;
         at = packet.find("\x01MSGID: ", at + 1)) {
      ids.insert(packet.substr(at, packet.find('\r', at) - at));
    }
  }
  return ids;
}
