// qxlst_bench: times qxlst on generated upload lists against `cat` reading
// the same list, in plain console mode and under a pseudo-terminal, and
// prints the figures. It measures and prints; it never fails on a figure.
//   qxlst_bench [--runs N] [--entries N,N,...] QXLST EXAMPLES_DIR WORK_DIR
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "upload_list_generator.h"

namespace {

constexpr int kDefaultRuns = 7;
constexpr int kStartupRuns = 21;
constexpr int kJobs = 3;
// The three jobs of a nightly event: plain, message style, colour style.
constexpr std::string_view kJobLines =
    "FILE=NEWFILES.TXT\r\n"
    "FILE=NEWMSG.TXT /MESS /ACK\r\n"
    "FILE=NEWANSI.TXT /COLOUR /ACK\r\n";

struct ChildRun {
  double seconds = 0;
  long peakRssKiB = 0;  // ru_maxrss of the child and what it waited for
  int status = -1;
};

struct Figures {
  double seconds = 0;               // median
  double fastest = 0, slowest = 0;  // how much the machine got in the way
  long peakRssKiB = 0;              // the largest over all runs
};

[[noreturn]] void Die(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "qxlst_bench: %.*s: %.*s\n",
               static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::exit(1);
}

double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    Die(path, std::strerror(errno));
  }
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) Die(path, std::strerror(errno));
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  if (std::fclose(out) != 0) Die(path, std::strerror(errno));
}

long FileSize(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) Die(path, std::strerror(errno));
  return static_cast<long>(st.st_size);
}

// Runs argv in dir with standard input from /dev/null and standard output
// (and error) into outputPath; env entries "NAME=VALUE" are set first.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& outputPath,
                  const std::vector<std::string>& env = {}) {
  double start = Now();
  pid_t pid = fork();
  if (pid < 0) Die("fork", std::strerror(errno));
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    for (const std::string& entry : env)
      putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Die("wait4", std::strerror(errno));
  }
  ChildRun run;
  run.seconds = Now() - start;
  run.peakRssKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Summarise(Figures& figures, const std::vector<double>& times) {
  figures.seconds = Median(times);
  figures.fastest = *std::min_element(times.begin(), times.end());
  figures.slowest = *std::max_element(times.begin(), times.end());
}

// Quoted for the shell that `script -c` starts.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string Absolute(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) Die(path, std::strerror(errno));
  std::string result(real);
  std::free(real);
  return result;
}

// What a qxlst run needs: its binary, the directory it runs in, and a
// terminal type that draws (the pseudo-terminal needs one, and a dumb TERM
// would turn the console into a log).
struct Target {
  std::string qxlst;
  std::string dir;
  std::vector<std::string> env;
};

std::vector<std::string> PlainCommand(const Target& target) {
  return {target.qxlst, "QXLST.CFG"};
}

std::vector<std::string> TerminalCommand(const Target& target) {
  return {"script", "-qfc", ShellQuoted(target.qxlst) + " QXLST.CFG",
          "/dev/null"};
}

ChildRun RunQxlst(const Target& target, const std::vector<std::string>& argv,
                  const std::string& outputName) {
  ChildRun run =
      RunChild(argv, target.dir, target.dir + "/" + outputName, target.env);
  if (run.status != 0) {
    Die(argv[0], "qxlst ended with status " + std::to_string(run.status) +
                     "; see " + target.dir + "/" + outputName);
  }
  return run;
}

// `cat` reading the list once per job into a file of the same directory:
// the least any run over that list can cost.
ChildRun RunCatBaseline(const std::string& dir) {
  ChildRun total;
  for (int job = 1; job <= kJobs; ++job) {
    ChildRun run = RunChild({"cat", "UPLOADS.LST"}, dir,
                            dir + "/COPY" + std::to_string(job) + ".LST");
    if (run.status != 0) Die("cat", "failed");
    total.seconds += run.seconds;
    total.peakRssKiB = std::max(total.peakRssKiB, run.peakRssKiB);
  }
  return total;
}

struct SizeFigures {
  ListShape shape;
  double listMB = 0;
  Figures cat, plain, terminal;
};

void Collect(Figures& figures, std::vector<double>& times,
             const ChildRun& run) {
  times.push_back(run.seconds);
  figures.peakRssKiB = std::max(figures.peakRssKiB, run.peakRssKiB);
}

void PrepareList(const ListShape& shape, const std::string& dir) {
  MakeDirectory(dir);
  std::string listPath = dir + "/UPLOADS.LST";
  std::FILE* out = std::fopen(listPath.c_str(), "wb");
  if (!out) Die(listPath, std::strerror(errno));
  bool written = WriteUploadList(shape, out);
  if (std::fclose(out) != 0 || !written) Die(listPath, std::strerror(errno));
  std::string config = "SYSOP=Lars Tvedt\r\nBBS=" + shape.boardName +
                       "\r\nINPUT=UPLOADS.LST\r\n" + std::string(kJobLines);
  WriteWholeFile(dir + "/QXLST.CFG", config);
}

SizeFigures MeasureSize(const ListShape& shape, const Target& target,
                        int runs) {
  SizeFigures figures;
  figures.shape = shape;
  PrepareList(shape, target.dir);
  figures.listMB = FileSize(target.dir + "/UPLOADS.LST") / 1e6;

  // One run of each first, so that every timed run finds the list, the
  // binary and the listings' blocks in the page cache alike.
  RunCatBaseline(target.dir);
  RunQxlst(target, PlainCommand(target), "PLAIN.OUT");
  RunQxlst(target, TerminalCommand(target), "TERMINAL.OUT");

  // Interleaved, so that a slow spell of the machine hits all three alike.
  std::vector<double> catTimes, plainTimes, terminalTimes;
  for (int i = 0; i < runs; ++i) {
    Collect(figures.cat, catTimes, RunCatBaseline(target.dir));
    Collect(figures.plain, plainTimes,
            RunQxlst(target, PlainCommand(target), "PLAIN.OUT"));
    Collect(figures.terminal, terminalTimes,
            RunQxlst(target, TerminalCommand(target), "TERMINAL.OUT"));
  }
  Summarise(figures.cat, catTimes);
  Summarise(figures.plain, plainTimes);
  Summarise(figures.terminal, terminalTimes);
  return figures;
}

std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void PrintRow(std::string_view name, const Figures& f, double ratio,
              std::string_view ratioTo, double listMB) {
  std::printf("  %-17.*s %7.3f s  %5.3f-%5.3f", static_cast<int>(name.size()),
              name.data(), f.seconds, f.fastest, f.slowest);
  if (ratioTo.empty()) {
    std::printf("\n");
    return;
  }
  std::printf("  %5.2f x %-5.*s  %6.1f MB/s  %5.1f MiB\n", ratio,
              static_cast<int>(ratioTo.size()), ratioTo.data(),
              listMB / f.seconds, f.peakRssKiB / 1024.0);
}

void PrintSize(const SizeFigures& f) {
  std::uint64_t uploaders =
      std::min<std::uint64_t>(f.shape.uploaders, f.shape.entries);
  std::printf("\n%s entries, %u areas, %s uploaders: upload list %.1f MB\n",
              Grouped(f.shape.entries).c_str(), f.shape.areas,
              Grouped(uploaders).c_str(), f.listMB);
  std::printf("  %-17s %9s  %11s  %-13s  %11s  %9s\n", "", "median", "range",
              "ratio", "throughput", "peak RSS");
  PrintRow("cat x3 (baseline)", f.cat, 0, "", f.listMB);
  PrintRow("qxlst, plain", f.plain, f.plain.seconds / f.cat.seconds, "cat",
           f.listMB);
  PrintRow("qxlst, terminal", f.terminal, f.terminal.seconds / f.plain.seconds,
           "plain", f.listMB);
}

void PrintTarget(std::string_view target, double figure, bool met) {
  std::printf("  %-36.*s %6.2f   %s\n", static_cast<int>(target.size()),
              target.data(), figure, met ? "met" : "NOT MET");
}

void PrintTargets(const SizeFigures& large, const SizeFigures* small,
                  double startupSeconds) {
  double vsCat = large.plain.seconds / large.cat.seconds;
  double vsPlain = large.terminal.seconds / large.plain.seconds;
  double rssMiB = large.plain.peakRssKiB / 1024.0;
  std::printf("\nTargets at %s entries:\n",
              Grouped(large.shape.entries).c_str());
  PrintTarget("plain <= 3 x cat", vsCat, vsCat <= 3);
  PrintTarget("terminal <= 1.2 x plain", vsPlain, vsPlain <= 1.2);
  if (small) {
    double growth = large.plain.seconds / small->plain.seconds;
    double entries =
        static_cast<double>(large.shape.entries) / small->shape.entries;
    char target[64];
    std::snprintf(target, sizeof target,
                  "plain growth, %.0f x entries, <= %.1f", entries,
                  entries * 1.1);
    PrintTarget(target, growth, growth <= entries * 1.1);
  }
  PrintTarget("peak RSS <= 32 MiB", rssMiB, rssMiB <= 32);
  PrintTarget("example startup < 20 ms", startupSeconds * 1e3,
              startupSeconds < 0.020);
}

// Startup to exit screen on the bundled example, in plain console mode.
double MeasureStartup(const Target& target, const std::string& examples,
                      double& terminalSeconds) {
  MakeDirectory(target.dir);
  for (const char* name :
       {"QXLST.CFG", "UPLOADS.LST", "HEADER.ANS", "FOOTER.ANS"}) {
    ChildRun copy = RunChild({"cp", examples + "/" + name, target.dir + "/"},
                             target.dir, target.dir + "/CP.OUT");
    if (copy.status != 0) Die("cp", examples + "/" + name);
  }
  std::vector<double> plain, terminal;
  for (int i = 0; i < kStartupRuns; ++i) {
    plain.push_back(
        RunQxlst(target, PlainCommand(target), "PLAIN.OUT").seconds);
    terminal.push_back(
        RunQxlst(target, TerminalCommand(target), "TERMINAL.OUT").seconds);
  }
  terminalSeconds = Median(terminal);
  return Median(plain);
}

std::vector<std::uint64_t> ParseCounts(const char* text) {
  std::vector<std::uint64_t> counts;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string item(rest.substr(0, comma));
    char* end = nullptr;
    std::uint64_t n = std::strtoull(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || n == 0) Die("--entries", text);
    counts.push_back(n);
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
  }
  return counts;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: qxlst_bench [--runs N] [--entries N,N,...] QXLST "
               "EXAMPLES_DIR WORK_DIR\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  std::vector<std::uint64_t> counts = {1'000'000, 250'000};
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1) Usage();
    } else if (arg == "--entries" && i + 1 < argc) {
      counts = ParseCounts(argv[++i]);
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() != 3) Usage();
  MakeDirectory(positional[2]);
  const std::string work = Absolute(positional[2]);
  Target target{Absolute(positional[0]), "", {}};
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::string_view(term) == "dumb") {
    target.env.push_back("TERM=xterm");
  }

  std::printf(
      "qxlst benchmark: %ld cores online, median of %d runs, jobs: "
      "plain; /MESS /ACK; /COLOUR /ACK\n",
      sysconf(_SC_NPROCESSORS_ONLN), runs);
  std::printf(
      "MB/s: upload-list size over the wall time of the whole run "
      "(%d passes).\n",
      kJobs);
  std::fflush(stdout);

  std::vector<SizeFigures> sizes;
  for (std::uint64_t entries : counts) {
    ListShape shape;
    shape.entries = entries;
    target.dir = work + "/list-" + std::to_string(entries);
    sizes.push_back(MeasureSize(shape, target, runs));
    PrintSize(sizes.back());
    std::fflush(stdout);
  }

  target.dir = work + "/example";
  double terminalStartup = 0;
  double startup =
      MeasureStartup(target, Absolute(positional[1]), terminalStartup);
  std::printf(
      "\nBundled example, startup to exit screen (median of %d): "
      "%.1f ms plain, %.1f ms terminal (script included)\n",
      kStartupRuns, startup * 1e3, terminalStartup * 1e3);

  const SizeFigures* large = &sizes.front();
  const SizeFigures* small = nullptr;
  for (const SizeFigures& f : sizes) {
    if (f.shape.entries > large->shape.entries) large = &f;
  }
  for (const SizeFigures& f : sizes) {
    if (f.shape.entries < large->shape.entries &&
        (!small || f.shape.entries > small->shape.entries)) {
      small = &f;
    }
  }
  PrintTargets(*large, small, startup);
  return 0;
}
