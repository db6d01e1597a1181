// qxlst_bench: times qxlst on generated upload lists against `cat` copying
// the same list and against the floor program (floor_run.cpp), round by
// round, and prints every figure as a median with its range, then each
// target as met or not. It measures and prints; it never fails on a figure.
//   qxlst_bench [--runs N] [--entries N,N,...] [--packet-entries N]
//               QXLST EXAMPLES_DIR WORK_DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "floor_work.h"
#include "upload_list_generator.h"

namespace {

constexpr int kDefaultRuns = 7;
constexpr int kStartupRuns = 21;
constexpr int kCatCopies = 3;  // one per job of the three-job run

// The configurations every list is run with, one file each.
constexpr std::string_view kThreeJobsConfig = "QXLST.CFG";
constexpr std::string_view kTotalsConfig = "TOTALS.CFG";
constexpr std::string_view kOneJobConfig = "ONEJOB.CFG";
constexpr std::string_view kHtmlJobConfig = "HTMLJOB.CFG";
constexpr std::string_view kJsonJobConfig = "JSONJOB.CFG";
constexpr std::string_view kAtomJobConfig = "ATOMJOB.CFG";
constexpr std::string_view kPacketJobConfig = "PKTJOB.CFG";
// The three jobs of a nightly event: plain, message style, colour style.
constexpr std::string_view kThreeJobs =
    "FILE=NEWFILES.TXT\r\n"
    "FILE=NEWMSG.TXT /MESS /ACK\r\n"
    "FILE=NEWANSI.TXT /COLOUR /ACK\r\n";
constexpr std::string_view kTotalsJobs =
    "FILE=NEWFILES.TXT /TOTALS\r\n"
    "FILE=NEWMSG.TXT /MESS /ACK /TOTALS\r\n"
    "FILE=NEWANSI.TXT /COLOUR /ACK /TOTALS\r\n";
constexpr std::string_view kOneJob = "FILE=NEWFILES.TXT\r\n";
// The board's web page: the plain listing's bytes as HTML.
constexpr std::string_view kHtmlJob = "FILE=NEWFILES.HTM /HTML\r\n";
// The web site's data: the walk's files through a sink, not file lines.
constexpr std::string_view kJsonJob = "FILE=NEWFILES.JSN /JSON\r\n";
// The feed, which holds its window of the newest entries, however long
// the list.
constexpr std::string_view kAtomJob =
    "URL=https://bbs.example.org/files/\r\nFILE=NEWFILES.XML /ATOM\r\n";
// The night's announcement in an echo, as a packet into the inbound of
// the board's own tosser.
constexpr std::string_view kPacketFolder = "IN";
constexpr std::string_view kPacketJob =
    "ADDRESS=2:250/100\r\nFILE=IN /PKT=BENCH.FILES\r\n";
// What qxlst keeps in its current directory for its packets and feeds
// (doc/echomail.md): the serial, each echo's files, each feed's window.
constexpr std::string_view kStateFileName = ".qxlst.state";
constexpr std::string_view kFileRecord = "file ";
// The feed alone on a list this many times the largest one's length.
constexpr std::uint64_t kFeedListTimes = 4;

// The distinct uploaders of the wide list, on which the thanks sections'
// table of names is at its largest.
constexpr std::uint32_t kWideUploaders = 1'000'000;

struct ChildRun {
  double seconds = 0;
  long peakRssKiB = 0;  // ru_maxrss of the child and what it waited for
  int status = -1;
};

// One kind of run over one list, a value per round.
struct Samples {
  std::vector<double> seconds;
  std::vector<double> peakRssMiB;
  void Add(const ChildRun& run) {
    seconds.push_back(run.seconds);
    peakRssMiB.push_back(run.peakRssKiB / 1024.0);
  }
};

// What `qxlst --check` said on its last line.
struct CheckFindings {
  unsigned long errors = 0;
  unsigned long warnings = 0;
  int status = -1;
};

// What the packet jobs put into the inbound.
struct Posted {
  int packets = 0;
  long bytes = 0;
};

// What `qxlst --check -v` said the packet job would announce.
struct Announcing {
  std::uint64_t files = 0;
  std::uint64_t announcedBefore = 0;
};

// What the board's state held after the packet job's first night, and
// what each of its two runs posted.
struct PacketFindings {
  long stateBytes = 0;
  std::uint64_t filesRemembered = 0;
  Posted firstNight, rerun;
  Announcing rerunAnnouncing;
};

// One generated list, where it lives and what was measured on it.
struct ListBench {
  ListShape shape;
  std::string dir;
  std::string hidePattern;
  double listMB = 0;
  // The floor program's jobs: the three-job run's files at their sizes.
  std::vector<FloorJob> floorJobs;
  Samples cat, catFlushed, floor, plain, terminal, totals, oneJob, htmlJob,
      jsonJob, atomJob, check;
  // Each web file's job against `cat` copying the list and that job's
  // output into one file, flushed: the bytes it reads and writes.
  Samples htmlCat, jsonCat, atomCat;
  // `script` starting a shell that does nothing: the terminal run's own
  // start, which is not qxlst's.
  Samples harness;
  CheckFindings findings;
  // Run once, after the rounds: the announcement's first night and the
  // same night's re-run.
  Samples packetJob, packetRerun;
  PacketFindings packet;
};

struct Spread {
  double median = 0, lowest = 0, highest = 0;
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
  bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) Die(path, std::strerror(errno));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die(path, std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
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

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  Spread spread;
  spread.median =
      n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  spread.lowest = values.front();
  spread.highest = values.back();
  return spread;
}

// Each round's figure over the same round's reference, so that a machine
// that slows down between rounds moves both sides of a ratio alike.
std::vector<double> PerRound(const std::vector<double>& measured,
                             const std::vector<double>& reference) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    ratios.push_back(measured[i] / reference[i]);
  }
  return ratios;
}

// The same run with another figure of each round taken off its time.
Samples Less(const Samples& samples, const Samples& less) {
  Samples result = samples;
  for (std::size_t i = 0; i < result.seconds.size(); ++i) {
    result.seconds[i] -= less.seconds[i];
  }
  return result;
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

// What a qxlst run needs besides its directory: its binary, and a terminal
// type that draws (the pseudo-terminal needs one, and a dumb TERM would
// turn the console into a log).
struct Target {
  std::string qxlst;
  std::vector<std::string> env;
};

std::vector<std::string> PlainCommand(const Target& target,
                                      std::string_view config) {
  return {target.qxlst, std::string(config)};
}

std::vector<std::string> TerminalCommand(const Target& target,
                                         std::string_view config) {
  return {"script", "-qfc",
          ShellQuoted(target.qxlst) + " " + std::string(config), "/dev/null"};
}

ChildRun RunQxlst(const Target& target, const std::string& dir,
                  const std::vector<std::string>& argv,
                  const std::string& outputName) {
  ChildRun run = RunChild(argv, dir, dir + "/" + outputName, target.env);
  if (run.status != 0) {
    Die(argv[0], "qxlst ended with status " + std::to_string(run.status) +
                     "; see " + dir + "/" + outputName);
  }
  return run;
}

// Reads "N errors, M warnings" (or "1 error", "1 warning").
bool ParseSummary(std::string_view line, CheckFindings& findings) {
  auto number = [&line](unsigned long& n) {
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
    if (ec != std::errc()) return false;
    line.remove_prefix(end - line.data());
    return true;
  };
  auto skip = [&line](std::string_view text) {
    if (!line.starts_with(text)) return false;
    line.remove_prefix(text.size());
    return true;
  };
  auto noun = [&skip](std::string_view singular) {
    if (!skip(singular)) return false;
    skip("s");
    return true;
  };
  return number(findings.errors) && noun(" error") && skip(", ") &&
         number(findings.warnings) && noun(" warning") &&
         (line.empty() || line == "\r");
}

std::string_view LastLine(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t newline = text.rfind('\n');
  return newline == std::string_view::npos ? text : text.substr(newline + 1);
}

// `qxlst --check` ends with 0, 1 or 2 by how bad its findings are; any of
// them is a finished check, anything else is a failure of the bench.
ChildRun RunCheck(const Target& target, const std::string& dir,
                  CheckFindings& findings) {
  const std::string output = dir + "/CHECK.OUT";
  ChildRun run =
      RunChild({target.qxlst, "--check", std::string(kThreeJobsConfig)}, dir,
               output, target.env);
  if (run.status < 0 || run.status > 2) {
    Die("qxlst --check",
        "ended with status " + std::to_string(run.status) + "; see " + output);
  }
  std::string text = ReadWholeFile(output);
  if (!ParseSummary(LastLine(text), findings)) {
    Die("qxlst --check",
        "no \"N errors, M warnings\" line at the end of " + output);
  }
  findings.status = run.status;
  return run;
}

// Whether a copy is flushed to the disk once written, as qxlst flushes
// each listing before it replaces yesterday's.
enum class CopyFlush { kNone, kData };

// `cat` copying the list once per job into a file of the same directory:
// the least any three-job run over that list can cost; with the flush,
// the same work as the run's.
ChildRun RunCatCopies(const std::string& dir, CopyFlush flush) {
  ChildRun total;
  for (int copy = 1; copy <= kCatCopies; ++copy) {
    const std::string name = "COPY" + std::to_string(copy) + ".LST";
    ChildRun run =
        flush == CopyFlush::kData
            ? RunChild({"sh", "-c", "cat UPLOADS.LST > " + name +
                                        " && sync -d " + name},
                       dir, "/dev/null")
            : RunChild({"cat", "UPLOADS.LST"}, dir, dir + "/" + name);
    if (run.status != 0) Die("cat", "failed");
    total.seconds += run.seconds;
    total.peakRssKiB = std::max(total.peakRssKiB, run.peakRssKiB);
  }
  return total;
}

void RemoveIfThere(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    Die(path, std::strerror(errno));
  }
}

// `cat` copying the list and a job's output into a new file that is then
// flushed to the disk, as the job flushes its file before the rename.
ChildRun RunCatWithOutput(const std::string& dir, std::string_view output) {
  constexpr std::string_view kCopy = "WEBCOPY.OUT";
  RemoveIfThere(dir + "/" + std::string(kCopy));
  sync();
  ChildRun run =
      RunChild({"sh", "-c",
                "cat UPLOADS.LST " + std::string(output) + " > " +
                    std::string(kCopy) + " && sync -d " + std::string(kCopy)},
               dir, "/dev/null");
  if (run.status != 0) Die("cat", "failed");
  RemoveIfThere(dir + "/" + std::string(kCopy));
  return run;
}

// The floor program over the list, doing the three-job run's file work.
ChildRun RunFloor(const ListBench& list) {
  std::vector<std::string> argv = {QXLST_FLOOR_RUN, "UPLOADS.LST"};
  for (const FloorJob& job : list.floorJobs) {
    argv.push_back(FloorJobArgument(job));
  }
  const std::string output = list.dir + "/FLOOR.OUT";
  ChildRun run = RunChild(argv, list.dir, output);
  if (run.status != 0) {
    Die("floor_run", "ended with status " + std::to_string(run.status) +
                         "; see " + output);
  }
  return run;
}

// Each web file's job, then `cat` of the list and what the job wrote.
void RunWebJobs(const Target& target, ListBench& list) {
  const std::string& dir = list.dir;
  sync();
  list.htmlJob.Add(RunQxlst(target, dir, PlainCommand(target, kHtmlJobConfig),
                            "HTMLJOB.OUT"));
  list.htmlCat.Add(RunCatWithOutput(dir, "NEWFILES.HTM"));
  sync();
  list.jsonJob.Add(RunQxlst(target, dir, PlainCommand(target, kJsonJobConfig),
                            "JSONJOB.OUT"));
  list.jsonCat.Add(RunCatWithOutput(dir, "NEWFILES.JSN"));
  sync();
  list.atomJob.Add(RunQxlst(target, dir, PlainCommand(target, kAtomJobConfig),
                            "ATOMJOB.OUT"));
  list.atomCat.Add(RunCatWithOutput(dir, "NEWFILES.XML"));
}

// One round over one list: `cat`, the floor, then every qxlst run, back to
// back. Each measured run starts once what the runs before it left for
// the disk has been written out (sync, not timed), so that its time holds
// its own writes and not the tail of another's; the three copies of
// `cat`, like the three jobs of a run, follow one another without one.
void RunRound(const Target& target, ListBench& list) {
  const std::string& dir = list.dir;
  sync();
  list.cat.Add(RunCatCopies(dir, CopyFlush::kNone));
  sync();
  list.catFlushed.Add(RunCatCopies(dir, CopyFlush::kData));
  sync();
  list.floor.Add(RunFloor(list));
  sync();
  list.plain.Add(RunQxlst(target, dir, PlainCommand(target, kThreeJobsConfig),
                          "PLAIN.OUT"));
  sync();
  list.harness.Add(
      RunChild({"script", "-qfc", "true", "/dev/null"}, dir, "/dev/null"));
  sync();
  list.terminal.Add(RunQxlst(
      target, dir, TerminalCommand(target, kThreeJobsConfig), "TERMINAL.OUT"));
  sync();
  list.totals.Add(
      RunQxlst(target, dir, PlainCommand(target, kTotalsConfig), "TOTALS.OUT"));
  // The check right after the job it is held against.
  sync();
  list.oneJob.Add(
      RunQxlst(target, dir, PlainCommand(target, kOneJobConfig), "ONEJOB.OUT"));
  RunWebJobs(target, list);
  sync();
  list.check.Add(RunCheck(target, dir, list.findings));
}

// The feed list's round: each web file's job alone, for its memory. The
// page and the document of a list this long run to gigabytes, which go
// once measured.
void RunFeedRound(const Target& target, ListBench& list) {
  RunWebJobs(target, list);
  RemoveIfThere(list.dir + "/NEWFILES.HTM");
  RemoveIfThere(list.dir + "/NEWFILES.JSN");
}

// The wide list's round: the three-job run alone, for its memory.
void RunWideRound(const Target& target, ListBench& list) {
  sync();
  list.plain.Add(RunQxlst(target, list.dir,
                          PlainCommand(target, kThreeJobsConfig), "PLAIN.OUT"));
}

// The packets in the inbound, every one of them.
Posted PacketsIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) Die(folder, std::strerror(errno));
  Posted posted;
  while (const struct dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.ends_with(".pkt")) continue;
    ++posted.packets;
    posted.bytes += FileSize(folder + "/" + std::string(name));
  }
  closedir(dir);
  return posted;
}

// Makes the inbound empty, as a tosser leaves it.
void TossAll(const std::string& folder) {
  MakeDirectory(folder);
  DIR* dir = opendir(folder.c_str());
  if (!dir) Die(folder, std::strerror(errno));
  std::vector<std::string> names;
  while (const struct dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (unlink(path.c_str()) != 0) Die(path, std::strerror(errno));
  }
}

std::uint64_t FilesRemembered(const std::string& statePath) {
  std::istringstream lines(ReadWholeFile(statePath));
  std::uint64_t files = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kFileRecord)) ++files;
  }
  return files;
}

// Reads "N files to announce, M already announced" from the job's note.
bool ParseAnnouncing(std::string_view text, Announcing& announcing) {
  constexpr std::string_view kToAnnounce = " files to announce, ";
  std::size_t at = text.find(kToAnnounce);
  if (at == std::string_view::npos) return false;
  std::size_t start = at;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') {
    --start;
  }
  const char* after = text.data() + at + kToAnnounce.size();
  const char* end = text.data() + text.size();
  return std::from_chars(text.data() + start, text.data() + at,
                         announcing.files)
                 .ec == std::errc() &&
         std::from_chars(after, end, announcing.announcedBefore).ec ==
             std::errc();
}

// The packet job's note from `qxlst --check -v`, which reads the state
// and writes nothing.
Announcing CheckAnnouncing(const Target& target, const std::string& dir) {
  const std::string output = dir + "/CHECKPKT.OUT";
  ChildRun run =
      RunChild({target.qxlst, "--check", "-v", std::string(kPacketJobConfig)},
               dir, output, target.env);
  Announcing announcing;
  if (run.status < 0 || run.status > 2 ||
      !ParseAnnouncing(ReadWholeFile(output), announcing)) {
    Die("qxlst --check -v", "no packet job's note of its files; see " + output);
  }
  return announcing;
}

// A missing file is no failure: there is nothing to keep aside then.
void RenameIfThere(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
    Die(from, std::strerror(errno));
  }
}

// The packet job on a first night for its echo (an empty inbound, no
// state), then its re-run of the same night. The rounds' state (the
// feed's window) is kept aside meanwhile and put back after, so that a
// later bench's feed runs do not read the echo's files; the packet job's
// is left as PKTJOB.STATE, its packets in the inbound.
void RunPacketJobs(const Target& target, ListBench& list) {
  const std::string inbound = list.dir + "/" + std::string(kPacketFolder);
  const std::string state = list.dir + "/" + std::string(kStateFileName);
  const std::string roundsState = list.dir + "/ROUNDS.STATE";
  const std::string packetState = list.dir + "/PKTJOB.STATE";
  TossAll(inbound);
  RenameIfThere(state, roundsState);
  sync();
  list.packetJob.Add(RunQxlst(
      target, list.dir, PlainCommand(target, kPacketJobConfig), "PKTJOB.OUT"));
  list.packet.firstNight = PacketsIn(inbound);
  list.packet.stateBytes = FileSize(state);
  list.packet.filesRemembered = FilesRemembered(state);
  list.packet.rerunAnnouncing = CheckAnnouncing(target, list.dir);
  sync();
  list.packetRerun.Add(RunQxlst(target, list.dir,
                                PlainCommand(target, kPacketJobConfig),
                                "PKTRERUN.OUT"));
  const Posted both = PacketsIn(inbound);
  list.packet.rerun = {both.packets - list.packet.firstNight.packets,
                       both.bytes - list.packet.firstNight.bytes};
  RenameIfThere(state, packetState);
  RenameIfThere(roundsState, state);
}

// A job of a configuration's FILE= lines: its listing, and whether it has
// a thanks section.
struct ConfiguredJob {
  std::string listing;
  bool acknowledged = false;
};

std::vector<ConfiguredJob> JobsOf(std::string_view lines) {
  std::vector<ConfiguredJob> jobs;
  while (!lines.empty()) {
    std::size_t end = lines.find("\r\n");
    std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? "" : lines.substr(end + 2);
    if (!line.starts_with("FILE=")) continue;
    line.remove_prefix(5);
    ConfiguredJob job;
    job.listing = std::string(line.substr(0, line.find(' ')));
    std::string words = std::string(line.substr(job.listing.size())) + " ";
    job.acknowledged = words.find(" /ACK ") != std::string::npos;
    jobs.push_back(job);
  }
  return jobs;
}

// The floor writes what the three-job run writes: one untimed run, then
// the size of each listing it left, and of each job's credit file as
// noted just before the run removed it (removal_size_shim.cpp).
void MeasureFloorWork(const Target& target, ListBench& list) {
  const std::string notes = list.dir + "/CREDIT-SIZES.OUT";
  if (unlink(notes.c_str()) != 0 && errno != ENOENT) {
    Die(notes, std::strerror(errno));
  }
  Target noting = target;
  noting.env.push_back(std::string("LD_PRELOAD=") + QXLST_REMOVAL_SIZES_SHIM);
  noting.env.push_back("QXLST_BENCH_WATCH=" + std::string(kCreditFileName));
  noting.env.push_back("QXLST_BENCH_NOTES=" + notes);
  RunQxlst(noting, list.dir, PlainCommand(noting, kThreeJobsConfig),
           "MEASURE.OUT");

  std::vector<std::uint64_t> creditSizes;
  std::istringstream noted(ReadWholeFile(notes));
  for (std::uint64_t size; noted >> size;) creditSizes.push_back(size);
  const std::vector<ConfiguredJob> jobs = JobsOf(kThreeJobs);
  if (creditSizes.size() != jobs.size()) {
    Die(notes, "the credit file was removed " +
                   std::to_string(creditSizes.size()) + " times in " +
                   std::to_string(jobs.size()) + " jobs");
  }
  list.floorJobs.clear();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].acknowledged && creditSizes[i] != 0) {
      Die(notes, jobs[i].listing + ", a job without /ACK, wrote " +
                     std::to_string(creditSizes[i]) +
                     " bytes to the credit file");
    }
    FloorJob job;
    job.listing = jobs[i].listing;
    job.listingBytes =
        static_cast<std::uint64_t>(FileSize(list.dir + "/" + job.listing));
    job.acknowledged = jobs[i].acknowledged;
    job.creditBytes = creditSizes[i];
    list.floorJobs.push_back(job);
  }
}

// Writes the list and the configurations that name it. The hidden area is
// one from the middle of the list, matched by its whole name.
ListBench PrepareList(const ListShape& shape, const std::string& dir) {
  MakeDirectory(dir);
  ListBench list;
  list.shape = shape;
  list.dir = dir;
  list.hidePattern = AreaName(shape.areas / 2);
  std::string listPath = dir + "/UPLOADS.LST";
  std::FILE* out = std::fopen(listPath.c_str(), "wb");
  if (!out) Die(listPath, std::strerror(errno));
  bool written = WriteUploadList(shape, out);
  if (std::fclose(out) != 0 || !written) Die(listPath, std::strerror(errno));
  list.listMB = FileSize(listPath) / 1e6;

  const std::string header = "SYSOP=Lars Tvedt\r\nBBS=" + shape.boardName +
                             "\r\nINPUT=UPLOADS.LST\r\n";
  WriteWholeFile(dir + "/" + std::string(kThreeJobsConfig),
                 header + std::string(kThreeJobs));
  WriteWholeFile(
      dir + "/" + std::string(kTotalsConfig),
      header + "HIDE=" + list.hidePattern + "\r\n" + std::string(kTotalsJobs));
  WriteWholeFile(dir + "/" + std::string(kOneJobConfig),
                 header + std::string(kOneJob));
  WriteWholeFile(dir + "/" + std::string(kHtmlJobConfig),
                 header + std::string(kHtmlJob));
  WriteWholeFile(dir + "/" + std::string(kJsonJobConfig),
                 header + std::string(kJsonJob));
  WriteWholeFile(dir + "/" + std::string(kAtomJobConfig),
                 header + std::string(kAtomJob));
  WriteWholeFile(dir + "/" + std::string(kPacketJobConfig),
                 header + std::string(kPacketJob));
  MakeDirectory(dir + "/" + std::string(kPacketFolder));
  return list;
}

std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::uint64_t DistinctUploaders(const ListShape& shape) {
  return std::min<std::uint64_t>(shape.uploaders, shape.entries);
}

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// One line of a list's table; the header goes through it too, so that the
// columns line up whatever the figures.
void PrintColumns(const std::string& run, const std::string& time,
                  const std::string& timeRange, const std::string& ratio,
                  const std::string& ratioRange, const std::string& ratioTo,
                  const std::string& throughput, const std::string& rss) {
  std::printf("  %-16s %8s  %-11s  %5s  %-9s  %-5s %5s  %s\n", run.c_str(),
              time.c_str(), timeRange.c_str(), ratio.c_str(),
              ratioRange.c_str(), ratioTo.c_str(), throughput.c_str(),
              rss.c_str());
}

// A row without a reference run has no ratio.
void PrintRow(std::string_view name, const Samples& samples,
              const std::vector<double>* ratios, std::string_view ratioTo,
              double listMB) {
  Spread time = SpreadOf(samples.seconds);
  Spread rss = SpreadOf(samples.peakRssMiB);
  std::string ratio, ratioRange;
  if (ratios) {
    Spread r = SpreadOf(*ratios);
    ratio = Text("%.2f", r.median);
    ratioRange = Text("%.2f-%.2f", r.lowest, r.highest);
  }
  PrintColumns(std::string(name), Text("%.3f", time.median),
               Text("%.3f-%.3f", time.lowest, time.highest), ratio, ratioRange,
               std::string(ratios ? ratioTo : ""),
               listMB > 0 ? Text("%.0f", listMB / time.median) : "",
               Text("%.1f-%.1f", rss.lowest, rss.highest));
}

void PrintListHeading(const ListBench& list) {
  std::printf("\n%s entries, %u areas, %s uploaders: upload list %.1f MB\n",
              Grouped(list.shape.entries).c_str(), list.shape.areas,
              Grouped(DistinctUploaders(list.shape)).c_str(), list.listMB);
  PrintColumns("run", "median s", "range", "ratio", "range", "to", "MB/s",
               "RSS MiB");
}

// What the floor writes per round, at the sizes qxlst's run wrote: each
// listing, then each credit file of a job with /ACK.
void PrintFloorWork(const ListBench& list) {
  std::string listings, credits;
  for (const FloorJob& job : list.floorJobs) {
    listings += Text("  %s %.1f", job.listing.c_str(), job.listingBytes / 1e6);
    if (job.acknowledged) {
      credits += Text("  %s %.1f", job.listing.c_str(), job.creditBytes / 1e6);
    }
  }
  std::printf("  the floor writes qxlst's sizes, MB:\n"
              "    listings%s\n"
              "    credit files of%s\n",
              listings.c_str(), credits.empty() ? "  none" : credits.c_str());
}

// A web file's job, what it costs over the bytes it reads and writes.
struct WebRun {
  std::string_view name;
  const Samples* job;
  const Samples* cat;
};

std::vector<WebRun> WebRunsOf(const ListBench& list) {
  return {{"/HTML", &list.htmlJob, &list.htmlCat},
          {"/JSON", &list.jsonJob, &list.jsonCat},
          {"/ATOM", &list.atomJob, &list.atomCat}};
}

// Each web file's job beside `cat` of the list and its output, flushed.
void PrintWebRows(const ListBench& list) {
  for (const WebRun& web : WebRunsOf(list)) {
    const std::vector<double> ratio =
        PerRound(web.job->seconds, web.cat->seconds);
    PrintRow("1 job, " + std::string(web.name), *web.job, &ratio, "cat+o",
             list.listMB);
    PrintRow("  cat+o", *web.cat, nullptr, "", list.listMB);
  }
}

std::string Posting(const Posted& posted) {
  if (posted.packets == 0) return "nothing";
  return Text("%d packet%s, %s bytes (%.1f MB)", posted.packets,
              posted.packets == 1 ? "" : "s", Grouped(posted.bytes).c_str(),
              posted.bytes / 1e6);
}

// Run once each, so their one time is held against the plain job's
// median.
void PrintPacketJobs(const ListBench& list) {
  const double oneJob = SpreadOf(list.oneJob.seconds).median;
  const std::vector<double> first = {list.packetJob.seconds[0] / oneJob};
  const std::vector<double> rerun = {list.packetRerun.seconds[0] / oneJob};
  PrintRow("1 job, /PKT=", list.packetJob, &first, "1 job", list.listMB);
  PrintRow("  re-run", list.packetRerun, &rerun, "1 job", list.listMB);
  const PacketFindings& p = list.packet;
  std::printf(
      "  /PKT= first night posted %s\n"
      "  /PKT= state file after it: %s bytes (%.1f MB), %s files "
      "remembered\n"
      "  /PKT= re-run: %s files to announce, %s left out as announced "
      "before;\n"
      "        posted %s\n",
      Posting(p.firstNight).c_str(), Grouped(p.stateBytes).c_str(),
      p.stateBytes / 1e6, Grouped(p.filesRemembered).c_str(),
      Grouped(p.rerunAnnouncing.files).c_str(),
      Grouped(p.rerunAnnouncing.announcedBefore).c_str(),
      Posting(p.rerun).c_str());
}

void PrintList(const ListBench& list) {
  PrintListHeading(list);
  std::vector<double> floorToCat =
      PerRound(list.floor.seconds, list.catFlushed.seconds);
  std::vector<double> plainToCat =
      PerRound(list.plain.seconds, list.catFlushed.seconds);
  std::vector<double> plainToUnflushedCat =
      PerRound(list.plain.seconds, list.cat.seconds);
  std::vector<double> plainToFloor =
      PerRound(list.plain.seconds, list.floor.seconds);
  std::vector<double> terminalToPlain =
      PerRound(list.terminal.seconds, list.plain.seconds);
  const Samples terminalOwn = Less(list.terminal, list.harness);
  std::vector<double> terminalOwnToPlain =
      PerRound(terminalOwn.seconds, list.plain.seconds);
  std::vector<double> totalsToCat =
      PerRound(list.totals.seconds, list.catFlushed.seconds);
  std::vector<double> checkToOneJob =
      PerRound(list.check.seconds, list.oneJob.seconds);
  std::vector<double> jsonToOneJob =
      PerRound(list.jsonJob.seconds, list.oneJob.seconds);
  PrintRow("cat x3", list.cat, nullptr, "", list.listMB);
  PrintRow("cat x3, flushed", list.catFlushed, nullptr, "", list.listMB);
  PrintRow("floor", list.floor, &floorToCat, "cat+f", list.listMB);
  PrintRow("3 jobs, plain", list.plain, &plainToCat, "cat+f", list.listMB);
  PrintRow("  the same", list.plain, &plainToUnflushedCat, "cat", list.listMB);
  PrintRow("  the same", list.plain, &plainToFloor, "floor", list.listMB);
  PrintRow("3 jobs, terminal", list.terminal, &terminalToPlain, "plain",
           list.listMB);
  PrintRow("  script alone", list.harness, nullptr, "", 0);
  PrintRow("  less script", terminalOwn, &terminalOwnToPlain, "plain",
           list.listMB);
  PrintRow("3 jobs, totals", list.totals, &totalsToCat, "cat+f", list.listMB);
  PrintRow("1 job, plain", list.oneJob, nullptr, "", list.listMB);
  PrintRow("1 job, /JSON", list.jsonJob, &jsonToOneJob, "1 job", list.listMB);
  std::vector<double> atomToOneJob =
      PerRound(list.atomJob.seconds, list.oneJob.seconds);
  PrintRow("1 job, /ATOM", list.atomJob, &atomToOneJob, "1 job", list.listMB);
  PrintWebRows(list);
  PrintRow("--check", list.check, &checkToOneJob, "1 job", list.listMB);
  PrintPacketJobs(list);
  const CheckFindings& f = list.findings;
  std::printf("  --check reported %lu error%s, %lu warning%s (status %d)\n",
              f.errors, f.errors == 1 ? "" : "s", f.warnings,
              f.warnings == 1 ? "" : "s", f.status);
  PrintFloorWork(list);
}

void PrintFeedList(const ListBench& feed) {
  PrintListHeading(feed);
  PrintWebRows(feed);
}

void PrintWideList(const ListBench& wide) {
  PrintListHeading(wide);
  PrintRow("3 jobs, plain", wide.plain, nullptr, "", wide.listMB);
}

void PrintLegend(const ListBench& list, const ListBench& wide, int runs) {
  std::printf(
      "Each of %d round%s runs, per list and back to back: cat copying the "
      "list\n"
      "three times, the same with each copy flushed (cat+f: sync -d), the "
      "floor,\n"
      "then every qxlst run below (qxlst flushes each listing before it "
      "replaces\n"
      "yesterday's); then the 3 jobs alone on the wide list.\n"
      "Times are medians of the rounds;\n"
      "ratios are medians of the per-round ratios; ranges are "
      "lowest-highest.\n"
      "  floor      the 3 jobs' file work without formatting (floor_run): "
      "per job the\n"
      "             list read in 64 KiB reads, its line ends found; the "
      "listing written\n"
      "             aside at qxlst's size in 64 KiB writes, handed to the "
      "disk every\n"
      "             8 MiB, fdatasync'd, swapped with yesterday's (then "
      "removed), the\n"
      "             directory fsync'd; the credit file made, with /ACK\n"
      "             written at qxlst's size and read back, then removed\n"
      "  3 jobs     plain; /MESS /ACK; /COLOUR /ACK (%.*s)\n"
      "  terminal   the same under a pseudo-terminal (script -qfc, its own "
      "start\n"
      "             included); script alone: script -qfc true, in the "
      "same round,\n"
      "             which \"less script\" takes off the terminal run\n"
      "  totals     /TOTALS on each job, HIDE=%s (%.*s)\n"
      "  1 job      FILE=NEWFILES.TXT alone (%.*s)\n"
      "  /HTML      FILE=NEWFILES.HTM /HTML alone (%.*s)\n"
      "  /JSON      FILE=NEWFILES.JSN /JSON alone (%.*s)\n"
      "  /ATOM      FILE=NEWFILES.XML /ATOM alone (%.*s), its window of\n"
      "             1,000 entries from the board's state after the first "
      "round;\n"
      "             alone too on the feed list, of %llu times the entries,\n"
      "             with /HTML and /JSON, whose files then go\n"
      "  cat+o      after each web file's job: cat of the list and the "
      "job's file\n"
      "             into one new file, flushed (sync -d)\n"
      "  /PKT=      ADDRESS=2:250/100, FILE=IN /PKT=BENCH.FILES alone\n"
      "             (%.*s), once after the rounds on a first night for its\n"
      "             echo (no state), then its re-run of the same night, whose\n"
      "             files qxlst --check -v counts first; ratios to the 1 "
      "job's\n"
      "             median; the state file as the first night left it\n"
      "  --check    qxlst --check %.*s\n"
      "  wide list  %s entries by %s distinct uploaders: the thanks "
      "sections'\n"
      "             table of names at its largest\n"
      "MB/s: the list's size over the run's median time (3 jobs read it "
      "three times).\n"
      "RSS: peak resident memory (ru_maxrss), lowest-highest over the "
      "rounds; its\n"
      "targets hold the highest of every qxlst run on the largest list "
      "but /PKT=\n"
      "(which holds its echo's announced files), and of the 3 jobs on the "
      "wide list.\n",
      runs, runs == 1 ? "" : "s", static_cast<int>(kThreeJobsConfig.size()),
      kThreeJobsConfig.data(), list.hidePattern.c_str(),
      static_cast<int>(kTotalsConfig.size()), kTotalsConfig.data(),
      static_cast<int>(kOneJobConfig.size()), kOneJobConfig.data(),
      static_cast<int>(kHtmlJobConfig.size()), kHtmlJobConfig.data(),
      static_cast<int>(kJsonJobConfig.size()), kJsonJobConfig.data(),
      static_cast<int>(kAtomJobConfig.size()), kAtomJobConfig.data(),
      static_cast<unsigned long long>(kFeedListTimes),
      static_cast<int>(kPacketJobConfig.size()), kPacketJobConfig.data(),
      static_cast<int>(kThreeJobsConfig.size()), kThreeJobsConfig.data(),
      Grouped(wide.shape.entries).c_str(),
      Grouped(DistinctUploaders(wide.shape)).c_str());
}

void PrintTarget(const std::string& target, const std::string& figure,
                 bool met) {
  std::printf("  %-40s %-18s %s\n", target.c_str(), figure.c_str(),
              met ? "met" : "NOT MET");
}

void PrintRatioTarget(const std::string& target, const Spread& ratio,
                      bool met) {
  PrintTarget(
      target,
      Text("%.2f  %.2f-%.2f", ratio.median, ratio.lowest, ratio.highest), met);
}

struct Startup {
  Spread plain, terminal;  // milliseconds
};

// The highest peak of the runs, and their range.
void PrintRssTarget(double mostMiB, const ListBench& list,
                    const std::vector<const Samples*>& runs) {
  std::vector<double> rss;
  for (const Samples* s : runs) {
    rss.insert(rss.end(), s->peakRssMiB.begin(), s->peakRssMiB.end());
  }
  Spread rssMiB = SpreadOf(rss);
  PrintTarget(Text("peak RSS <= %.0f MiB, ", mostMiB) +
                  Grouped(DistinctUploaders(list.shape)) + " uploaders",
              Text("%.1f MiB  %.1f-%.1f", rssMiB.highest, rssMiB.lowest,
                   rssMiB.highest),
              rssMiB.highest <= mostMiB);
}

void PrintTargets(const ListBench& large, const ListBench* small,
                  const ListBench& wide, const ListBench& feed,
                  const Startup& startup) {
  constexpr double kMostTimesFloor = 1.15;
  constexpr double kMostTimesCat = 1.2;
  constexpr double kMostTimesPlain = 1.05;
  constexpr double kMostRssMiB = 16;
  constexpr double kMostWideRssMiB = 48;
  // 4.2 for four times the entries: 5% above linear.
  constexpr double kMostGrowthOverLinear = 1.05;
  constexpr double kMostStartupMs = 20;

  std::printf(
      "\nTargets at %s entries (ratios: median of the per-round ratios, "
      "range):\n",
      Grouped(large.shape.entries).c_str());
  // The floor does the run's file work and nothing else.
  Spread vsFloor = SpreadOf(PerRound(large.plain.seconds, large.floor.seconds));
  PrintRatioTarget(Text("3 jobs, plain <= %.2f x floor", kMostTimesFloor),
                   vsFloor, vsFloor.median <= kMostTimesFloor);
  // The baseline does the run's work: each copy flushed once written.
  Spread vsCat =
      SpreadOf(PerRound(large.plain.seconds, large.catFlushed.seconds));
  PrintRatioTarget(Text("3 jobs, plain <= %.1f x cat, flushed", kMostTimesCat),
                   vsCat, vsCat.median <= kMostTimesCat);
  // The terminal run less what `script` takes to start and end a shell:
  // a fixed cost of the harness, which would weigh more as qxlst grows
  // faster.
  Spread vsPlain = SpreadOf(PerRound(
      Less(large.terminal, large.harness).seconds, large.plain.seconds));
  PrintRatioTarget(
      Text("terminal less script <= %.2f x plain", kMostTimesPlain),
      vsPlain, vsPlain.median <= kMostTimesPlain);

  // Every qxlst run on the list, under the pseudo-terminal included.
  PrintRssTarget(
      kMostRssMiB, large,
      {&large.plain, &large.terminal, &large.totals, &large.oneJob,
       &large.htmlJob, &large.jsonJob, &large.atomJob, &large.check});
  PrintRssTarget(kMostWideRssMiB, wide, {&wide.plain});
  // Each web file costs as much as its bytes, and holds a window or a
  // buffer, not the list.
  constexpr double kMostTimesCatWithOutput = 1.5;
  for (const WebRun& web : WebRunsOf(large)) {
    Spread ratio = SpreadOf(PerRound(web.job->seconds, web.cat->seconds));
    PrintRatioTarget(Text("1 job %.*s <= %.1f x cat+o, flushed",
                          static_cast<int>(web.name.size()), web.name.data(),
                          kMostTimesCatWithOutput),
                     ratio, ratio.median <= kMostTimesCatWithOutput);
  }
  for (const ListBench* list : {&large, &feed}) {
    for (const WebRun& web : WebRunsOf(*list)) {
      Spread rss = SpreadOf(web.job->peakRssMiB);
      PrintTarget(
          Text("1 job %.*s RSS <= %.0f MiB at %s",
               static_cast<int>(web.name.size()), web.name.data(), kMostRssMiB,
               Grouped(list->shape.entries).c_str()),
          Text("%.1f MiB  %.1f-%.1f", rss.highest, rss.lowest, rss.highest),
          rss.highest <= kMostRssMiB);
    }
  }

  if (small) {
    double entries =
        static_cast<double>(large.shape.entries) / small->shape.entries;
    double most = entries * kMostGrowthOverLinear;
    Spread growth =
        SpreadOf(PerRound(large.plain.seconds, small->plain.seconds));
    PrintRatioTarget(Text("3 jobs, plain <= %.1f x at %s", most,
                          Grouped(small->shape.entries).c_str()),
                     growth, growth.median <= most);
  }

  // At most the cost of one listing job.
  Spread check = SpreadOf(PerRound(large.check.seconds, large.oneJob.seconds));
  PrintRatioTarget("--check <= 1 job, plain", check, check.median <= 1);
  Spread json = SpreadOf(PerRound(large.jsonJob.seconds, large.oneJob.seconds));
  PrintRatioTarget("1 job /JSON <= 2 x 1 job, plain", json, json.median <= 2);

  const Spread& ms = startup.plain;
  PrintTarget("example startup < 20 ms",
              Text("%.1f ms  %.1f-%.1f", ms.median, ms.lowest, ms.highest),
              ms.median < kMostStartupMs);
}

// Startup to exit screen on the bundled example.
Startup MeasureStartup(const Target& target, const std::string& examples,
                       const std::string& dir) {
  MakeDirectory(dir);
  for (const char* name :
       {"QXLST.CFG", "UPLOADS.LST", "HEADER.ANS", "FOOTER.ANS"}) {
    ChildRun copy = RunChild({"cp", examples + "/" + name, dir + "/"}, dir,
                             dir + "/CP.OUT");
    if (copy.status != 0) Die("cp", examples + "/" + name);
  }
  std::vector<double> plain, terminal;
  for (int i = 0; i < kStartupRuns; ++i) {
    ChildRun plainRun =
        RunQxlst(target, dir, PlainCommand(target, "QXLST.CFG"), "PLAIN.OUT");
    ChildRun terminalRun = RunQxlst(
        target, dir, TerminalCommand(target, "QXLST.CFG"), "TERMINAL.OUT");
    plain.push_back(plainRun.seconds * 1e3);
    terminal.push_back(terminalRun.seconds * 1e3);
  }
  return {SpreadOf(plain), SpreadOf(terminal)};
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

// The packet job's memory where it would grow with the night: one first
// night on a list of its own, the size of four of the largest. The list
// and the packet go again once measured, for the disk's sake.
constexpr std::uint64_t kPacketListEntries = 4'000'000;

struct LargePacketJob {
  std::uint64_t entries = 0;
  double listMB = 0;
  Samples run;
  Posted posted;
};

LargePacketJob RunLargePacketJob(const Target& target, const std::string& work,
                                 std::uint64_t entries) {
  LargePacketJob large;
  large.entries = entries;
  ListShape shape;
  shape.entries = entries;
  const ListBench list =
      PrepareList(shape, work + "/packet-" + std::to_string(entries));
  large.listMB = list.listMB;
  const std::string inbound = list.dir + "/" + std::string(kPacketFolder);
  TossAll(inbound);
  unlink((list.dir + "/" + std::string(kStateFileName)).c_str());
  sync();
  large.run.Add(RunQxlst(target, list.dir,
                         PlainCommand(target, kPacketJobConfig), "PKTJOB.OUT"));
  large.posted = PacketsIn(inbound);
  TossAll(inbound);
  unlink((list.dir + "/UPLOADS.LST").c_str());
  return large;
}

void PrintLargePacketJob(const LargePacketJob& large) {
  if (large.entries == 0) return;
  std::printf("\n%s entries: upload list %.1f MB (removed again)\n",
              Grouped(large.entries).c_str(), large.listMB);
  PrintColumns("run", "median s", "range", "ratio", "range", "to", "MB/s",
               "RSS MiB");
  PrintRow("1 job, /PKT=", large.run, nullptr, "", large.listMB);
  std::printf("  /PKT= first night posted %s\n",
              Posting(large.posted).c_str());
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: qxlst_bench [--runs N] [--entries N,N,...] "
               "[--packet-entries N] QXLST EXAMPLES_DIR WORK_DIR\n");
  std::exit(2);
}

// The largest list, and the next smaller one for the growth target.
void PickLargeAndSmall(const std::vector<ListBench>& lists,
                       const ListBench*& large, const ListBench*& small) {
  large = &lists.front();
  for (const ListBench& l : lists) {
    if (l.shape.entries > large->shape.entries) large = &l;
  }
  small = nullptr;
  for (const ListBench& l : lists) {
    if (l.shape.entries < large->shape.entries &&
        (!small || l.shape.entries > small->shape.entries)) {
      small = &l;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  std::vector<std::uint64_t> counts = {1'000'000, 250'000};
  std::uint64_t packetEntries = kPacketListEntries;  // 0: none
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1) Usage();
    } else if (arg == "--entries" && i + 1 < argc) {
      counts = ParseCounts(argv[++i]);
    } else if (arg == "--packet-entries" && i + 1 < argc) {
      packetEntries = std::strtoull(argv[++i], nullptr, 10);
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() != 3) Usage();
  MakeDirectory(positional[2]);
  const std::string work = Absolute(positional[2]);
  Target target{Absolute(positional[0]), {}};
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::string_view(term) == "dumb") {
    target.env.push_back("TERM=xterm");
  }

  std::printf("qxlst benchmark: %ld cores online\n",
              sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<ListBench> lists;
  for (std::uint64_t entries : counts) {
    ListShape shape;
    shape.entries = entries;
    std::printf("Writing the %s-entry list...\n", Grouped(entries).c_str());
    std::fflush(stdout);
    lists.push_back(
        PrepareList(shape, work + "/list-" + std::to_string(entries)));
  }
  // As many entries as the largest list, by kWideUploaders distinct
  // uploaders or, on a shorter list, by one per entry.
  ListShape wideShape;
  wideShape.entries = *std::max_element(counts.begin(), counts.end());
  wideShape.uploaders = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(kWideUploaders, wideShape.entries));
  std::printf("Writing the %s-entry list of %s uploaders...\n",
              Grouped(wideShape.entries).c_str(),
              Grouped(wideShape.uploaders).c_str());
  std::fflush(stdout);
  ListBench wide = PrepareList(
      wideShape, work + "/wide-" + std::to_string(wideShape.entries));
  ListShape feedShape;
  feedShape.entries = wideShape.entries * kFeedListTimes;
  std::printf("Writing the %s-entry list for the feed...\n",
              Grouped(feedShape.entries).c_str());
  std::fflush(stdout);
  ListBench feed = PrepareList(
      feedShape, work + "/feed-" + std::to_string(feedShape.entries));
  std::printf("Measuring what the 3 jobs write, for the floor...\n");
  std::fflush(stdout);
  for (ListBench& list : lists) MeasureFloorWork(target, list);
  PrintLegend(lists.front(), wide, runs);

  // One round first, not counted, so that every counted run finds the
  // lists, the binary and the listings' blocks in the page cache alike.
  // Then every round goes over all the lists, so that the growth from one
  // size to the next is a per-round ratio too.
  std::printf("Rounds:");
  std::fflush(stdout);
  for (const ListBench& list : lists) {
    ListBench warmUp = list;
    RunRound(target, warmUp);
  }
  {
    ListBench warmUp = wide;
    RunWideRound(target, warmUp);
    ListBench feedWarmUp = feed;
    RunFeedRound(target, feedWarmUp);
  }
  for (int round = 1; round <= runs; ++round) {
    for (ListBench& list : lists) RunRound(target, list);
    RunWideRound(target, wide);
    RunFeedRound(target, feed);
    std::printf(" %d", round);
    std::fflush(stdout);
  }
  std::printf(", /PKT=");
  std::fflush(stdout);
  for (ListBench& list : lists) RunPacketJobs(target, list);
  LargePacketJob largePacket;
  if (packetEntries > 0) {
    std::printf(", /PKT= on %s entries", Grouped(packetEntries).c_str());
    std::fflush(stdout);
    largePacket = RunLargePacketJob(target, work, packetEntries);
  }
  std::printf("\n");
  for (const ListBench& list : lists) PrintList(list);
  PrintWideList(wide);
  PrintFeedList(feed);
  PrintLargePacketJob(largePacket);

  Startup startup =
      MeasureStartup(target, Absolute(positional[1]), work + "/example");
  std::printf(
      "\nBundled example, startup to exit screen (median of %d, range):\n"
      "  plain     %5.1f ms  %.1f-%.1f\n"
      "  terminal  %5.1f ms  %.1f-%.1f (script's own start included)\n",
      kStartupRuns, startup.plain.median, startup.plain.lowest,
      startup.plain.highest, startup.terminal.median, startup.terminal.lowest,
      startup.terminal.highest);

  const ListBench* large = nullptr;
  const ListBench* small = nullptr;
  PickLargeAndSmall(lists, large, small);
  PrintTargets(*large, small, wide, feed, startup);
  return 0;
}
