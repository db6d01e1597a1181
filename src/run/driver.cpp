#include "run/driver.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "listing/acknowledgements.h"
#include "listing/listing.h"
#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "run/board_state.h"
#include "run/configuration.h"
#include "run/exit_screen.h"
#include "run/formats.h"
#include "run/refusals.h"
#include "support/console.h"
#include "support/display_text.h"
#include "support/directory_lock.h"
#include "support/io_error.h"
#include "support/path_facts.h"
#include "support/text_file.h"
#include "support/utc_time.h"
#include "view/data_feeds.h"
#include "view/echomail_packet.h"
#include "view/listing_view.h"
#include "view/web_page.h"

// Everything the run holds; the format writers (run/formats.h) work on it.
struct RunState {
  // What the configuration asks for
  Settings settings;
  ConfigFile config;
  // Every FILE= line, read ahead: a page links to the feeds of its folder
  // that later lines write.
  std::vector<JobLine> jobs;

  // Open files
  TextReader uploadList;
  CreditFile creditFile{kCreditFileName};
  TextWriter listing;
  TextReader header;        // "/HEAD=", while the listing is written
  TextReader footer;        // "/FOOT=", likewise

  // Progress of the run
  UploaderTable uploaders;
  ProgressDisplay display;
  UtcSeconds startTime = 0;  // what the web site's data formats call now
  SourceDate sourceDate;     // SOURCE_DATE_EPOCH; a malformed one refuses them
  UtcSeconds packetTime = 0;  // the packets' time, and their serials'
  bool packetClockFixed = false;
  std::string_view version;
  // The next message serial, unwrapped, once the first packet has set it.
  std::optional<std::uint64_t> nextSerial;
  // The state's serials when they were past the clock's reach at the start.
  std::uint64_t serialsPastTheClock = 0;

  // What the board remembers across nights, read at the first job that
  // needs it.
  BoardState board;
  bool boardRead = false;
  bool boardDamaged = false;  // a state was there but could not be taken
  Announce announce = Announce::kNewFiles;
  // The configuration's web pages, found at the first feed.
  std::optional<std::vector<ListingJob>> webPages;
};

namespace {

using Outcome = std::optional<RunFailure>;

// Why a run failed, where the exit screen's message cannot say it; the
// screen clears the terminal, so this goes to standard error.
void TellStandardError(std::string_view reason) {
  std::string line = "qxlst: ";
  line.append(reason).append("\n");
  WriteStandardError(line);
}

std::string Duration(std::chrono::milliseconds span) {
  auto count = [](long long n, std::string_view unit) {
    return std::to_string(n) + " " + std::string(unit) + (n == 1 ? "" : "s");
  };
  long long seconds = span.count() / 1000;
  return seconds % 60 == 0 ? count(seconds / 60, "minute")
                           : count(seconds, "second");
}

// Two runs in one directory would share the credit file and the listings'
// names; the second waits for the first to end. A run that cannot lock
// its directory at all does not go on unprotected.
Outcome TakeDirectoryLock(RunState& run, std::chrono::milliseconds patience) {
  auto showWait = [&run] {
    ShowNotice(run.display,
               "Waiting for another qxlst run in this directory...");
  };
  LockOutcome lock = LockCurrentDirectory(patience, showWait);
  switch (lock.result) {
    case LockResult::kLocked:
      return std::nullopt;
    case LockResult::kGaveUp:
      TellStandardError("gave up after " + Duration(patience) +
                        " waiting for another qxlst run in this directory" +
                        (lock.detail.empty() ? "" : " (" + lock.detail + ")"));
      break;
    case LockResult::kNoLock:
      TellStandardError("cannot keep a second run out of this directory: " +
                        lock.detail);
      break;
  }
  return Refuse(Refusal::kNoCreditFile);
}

// The lock goes with the run, on every road out but a signal's, which the
// interruption handler takes care of.
struct DirectoryLockRelease {
  ~DirectoryLockRelease() { ReleaseDirectoryLock(); }
};

// The configuration path: the first argument, or "QXLST.CFG" without one.
std::string_view ChooseConfigPath(int argc, char** argv) {
  return argc > 1 ? std::string_view(argv[1]) : kDefaultConfigPath;
}

void CreateCreditFile(RunState& run) {
  if (int error = run.creditFile.Create(); error != 0) {
    throw IoError(error, "creating", kCreditFileName);
  }
}

Outcome OpenUploadList(RunState& run) {
  const Text& path = run.settings.inputPath;
  const std::string key(KeyOf(HeaderKeyId::kInput).key);
  if (run.settings.inputPathCut) {
    return Refuse(Refusal::kNoInput, path)
        .Because("the " + key + " line is longer than 255 characters and was "
                 "cut, so it names another file");
  }
  if (path.Empty()) {
    return Refuse(Refusal::kNoInput, path).Because(key + " names no file");
  }
  OpenResult result = run.uploadList.Open(path, FileKinds::kRereadable);
  if (result.opened()) return std::nullopt;
  if (result.outcome == OpenOutcome::kNotRereadable) {
    return Refuse(Refusal::kNoInput, path)
        .Because(std::string(path.View()) +
                 " is not a regular file: each listing reads it again from "
                 "its start");
  }
  return Refuse(Refusal::kNoInput, path)
      .Because("cannot open the upload list " + std::string(path.View()) +
               ": " + WhyNotOpened(result));
}

// With the directory locked, a credit file that exists can only be left
// from an interrupted run, or planted: it goes, and a new one is made that
// no symbolic link can redirect.
bool ClearCreditFileName() { return ClearFileName(kCreditFileName); }

Outcome OpenSources(RunState& run) {
  if (Outcome failure = OpenUploadList(run)) return failure;
  // Never when the credit file's name is the upload list or the
  // configuration itself: that would destroy the board's data.
  FileIdentity existing = IdentityOfPath(kCreditFileName);
  if (SameFile(existing, run.uploadList.identity()) ||
      SameFile(existing, run.config.reader.identity()) ||
      !ClearCreditFileName() || run.creditFile.Create() != 0) {
    return Refuse(Refusal::kNoCreditFile);
  }
  return std::nullopt;
}

// A FILE= path with a NUL byte names no file: the system would take the
// path only up to it. The byte is shown as "\0", since on a terminal or in
// a mail it shows as nothing, and the path would look whole.
Outcome RefusalOfNulIn(std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return std::nullopt;
  std::string shown;
  for (char c : path) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  // Shown raw, the NUL would end the exit screen's line on a terminal.
  return Refuse(Refusal::kNoOutput, shown)
      .Because("the " + std::string(kJobKey) + " path " + shown +
               " holds a NUL byte (shown as \\0), which no file name can");
}

// Truncating the upload list, the configuration or the credit file would
// destroy the board's data, so a job that names one of them fails instead.
bool IsOneOfOurSources(const RunState& run, std::string_view path) {
  FileIdentity target = IdentityOfPath(path);
  return SameFile(target, run.uploadList.identity()) ||
         SameFile(target, run.config.reader.identity()) ||
         SameFile(target, run.creditFile.identity());
}

Outcome CreateListing(RunState& run, std::string_view path) {
  if (path.empty()) {
    return Refuse(Refusal::kNoOutput, path)
        .Because("a " + std::string(kJobKey) + " line names no file");
  }
  if (Outcome failure = RefusalOfNulIn(path)) return failure;
  // Looking at a port or a console can wait as long as writing to it; NUL
  // takes a listing and keeps nothing.
  if (const std::string device = DeviceNamedBy(path);
      !device.empty() && device != kNullDevice) {
    return Refuse(Refusal::kNoOutput, path)
        .Because("the listing " + std::string(path) +
                 " names a device, not a file");
  }
  if (IsOneOfOurSources(run, path)) {
    return Refuse(Refusal::kNoOutput, path)
        .Because("the listing " + std::string(path) +
                 " is the upload list, the configuration or the credit file");
  }
  if (int error = run.listing.Create(path, Creation::kReplace); error != 0) {
    const std::string& holder = run.listing.LockHolder();
    return Refuse(Refusal::kNoOutput, path)
        .Because("cannot create the listing " + std::string(path) + ": " +
                 (error == ETIMEDOUT && !holder.empty()
                      ? "another program writes it (" + holder +
                            ") and did not let go of its lock in " +
                            Duration(run.listing.LockWait().patience)
                      : std::strerror(error)));
  }
  return std::nullopt;
}

// What a listing file job leaves on a night without files.
enum class EmptyNight {
  kDelete,    // no listing: yesterday's is deleted
  kKeepFile,  // the file as its filter finished it
};

void CloseListing(RunState& run, bool anyFileListed, EmptyNight emptyNight) {
  if (anyFileListed || emptyNight == EmptyNight::kKeepFile) {
    run.listing.Close();
  } else {
    run.listing.CloseAndDelete();
  }
}

// With the first open's checks: a list swapped between jobs for a FIFO or
// a device would hold the run or never end.
Outcome ReopenUploadList(RunState& run) {
  run.uploadList.Close();
  const Text& path = run.settings.inputPath;
  OpenResult result = run.uploadList.Open(path, FileKinds::kRereadable);
  if (result.outcome == OpenOutcome::kNotRereadable) {
    return Refuse(Refusal::kNoInput, path)
        .Because(std::string(path.View()) +
                 " is no longer a regular file: each listing reads it again "
                 "from its start");
  }
  if (!result.opened()) throw IoError(result.error, "reopening", path);
  return std::nullopt;
}

// A header or footer file is only read, but it must be a regular file (a
// FIFO would hold the run) and neither this job's listing nor the credit
// file, which the job truncates and writes.
bool OpenBoardFile(RunState& run, TextReader& reader, std::string_view path,
                   std::string_view listingPath) {
  if (!reader.Open(path, FileKinds::kRegularOnly).opened()) return false;
  return !SameFile(reader.identity(), IdentityOfPath(listingPath)) &&
         !SameFile(reader.identity(), run.creditFile.identity());
}

// The exit screen's message names the file; a device's name says why.
RunFailure RefuseBoardFile(Refusal refusal, std::string_view what,
                           std::string_view path) {
  RunFailure failure = Refuse(refusal, path);
  if (DeviceNamedBy(path).empty()) return failure;
  return std::move(failure).Because("the " + std::string(what) + " file " +
                                    std::string(path) +
                                    " names a device, not a file");
}

// Both are opened before the listing is created, so that a refusal
// leaves the listing as it was.
Outcome OpenHeaderAndFooter(RunState& run, const ListingJob& job) {
  if (!job.headerPath.Empty() &&
      !OpenBoardFile(run, run.header, job.headerPath, job.outputPath)) {
    return RefuseBoardFile(Refusal::kNoHeaderFile, "header", job.headerPath);
  }
  if (!job.footerPath.Empty() &&
      !OpenBoardFile(run, run.footer, job.footerPath, job.outputPath)) {
    return RefuseBoardFile(Refusal::kNoFooterFile, "footer", job.footerPath);
  }
  return std::nullopt;
}

HeaderAndFooter HeaderAndFooterOf(RunState& run, const ListingJob& job) {
  return {job.headerPath.Empty() ? nullptr : &run.header,
          job.footerPath.Empty() ? nullptr : &run.footer};
}

void CloseHeaderAndFooter(RunState& run) {
  run.header.Close();
  run.footer.Close();
}

UtcSeconds ClockNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch())
      .count();
}

// The run's time for the data formats; a fixed one makes the files of a
// night reproducible.
UtcSeconds RunStartTime(const SourceDate& fixed) {
  return fixed.kind == SourceDate::Kind::kTime ? fixed.time : ClockNow();
}

// A malformed SOURCE_DATE_EPOCH is an error of the build that set it: the
// clock in its place would make files that only look reproducible.
Outcome RefusalOfSourceDate(const SourceDate& fixed, const ListingJob& job) {
  if (fixed.kind != SourceDate::Kind::kMalformed) return std::nullopt;
  // Its control bytes as glyphs, as --check shows them.
  std::string shown = "\"";
  AppendDisplayText(shown, fixed.value);
  shown += '"';
  return Refuse(Refusal::kBadSourceDate, shown)
      .Because("the job " + std::string(kJobKey) +
               std::string(job.outputPath.View()) + " cannot be done: " +
               std::string(kSourceDateEpoch) + "=" + shown + " " +
               std::string(kSourceDateWhy));
}

// The board's state, read under the directory lock at the first job that
// needs it. One that cannot be taken is said on standard error and in the
// log, and the night goes on as a first night.
BoardState& BoardStateOf(RunState& run) {
  if (run.boardRead) return run.board;
  LoadedState loaded = LoadBoardState();
  run.board = std::move(loaded.state);
  run.boardRead = true;
  if (!loaded.problem.empty()) {
    run.boardDamaged = true;
    const std::string text =
        loaded.problem + "; this night goes on without what it held";
    TellStandardError(text);
    if (!ConsoleIsLive()) ShowNotice(run.display, text);
  }
  return run.board;
}

// Message serials: this many per second of the clock, so that 32-bit
// serials repeat only after four years (FTS-0009 asks for three).
constexpr std::uint64_t kSerialsPerSecond = 32;
// How far a board's serials may run ahead of the clock's: ten minutes.
constexpr std::uint64_t kSerialsAhead = 600 * kSerialsPerSecond;

std::uint64_t ClockSerial(UtcSeconds time) {
  return static_cast<std::uint64_t>(time < 0 ? 0 : time) * kSerialsPerSecond;
}

// The serials of a packet of count messages: one past the last the board
// used, or the clock's when that is higher. With no state to go by, past
// any that a run of the last ten minutes can have used.
std::uint64_t TakeSerials(RunState& run, std::uint32_t count) {
  if (!run.nextSerial) {
    const BoardState& board = BoardStateOf(run);
    const std::uint64_t clock = ClockSerial(run.packetTime);
    std::uint64_t first = clock;
    if (board.lastSerial) {
      first = std::max(first, *board.lastSerial + 1);
    } else if (run.boardDamaged) {
      first = clock + kSerialsAhead;
    }
    run.nextSerial = first;
    // A clock set back since the state was written would hold the run
    // until it caught up again: the run goes on from the state instead.
    // Runs that merely posted fast stand less than ten minutes past the
    // limit, and wait.
    if (first > clock + 2 * kSerialsAhead) run.serialsPastTheClock = first;
  }
  const std::uint64_t first = *run.nextSerial;
  const std::uint64_t last = first + count - 1;
  // Only a board that posts faster than the clock runs waits here.
  while (!run.packetClockFixed &&
         last > std::max(ClockSerial(ClockNow()), run.serialsPastTheClock) +
                    kSerialsAhead) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run.nextSerial = last + 1;
  return first;
}

using DataWriter = Outcome (*)(RunState& run, const ListingJob& job,
                            const FeedContext& context,
                            const BoardRules& rules);

// The walk's areas and files as a JSON document, not as lines.
Outcome WriteJson(RunState& run, const ListingJob& job, const FeedContext& context,
               const BoardRules& rules) {
  JsonListing json(run.listing, context);
  const JobSelection selection = SelectionOf(job, run.settings);
  ProcessUploadList({run.uploadList, run.listing, run.creditFile}, job, rules,
                    run.display, nullptr,
                    {.sink = &json, .selection = &selection});
  json.Finish();
  return std::nullopt;
}

// The feed's window, from the job's words or their defaults.
FeedWindow WindowOf(const ListingJob& job, UtcSeconds now) {
  return {FeedCountOf(job.feedEntries.View(), kMostFeedEntries)
              .value_or(kDefaultFeedEntries),
          FeedCountOf(job.feedNights.View(), kMostFeedNights)
              .value_or(kDefaultFeedNights),
          NightOf(now)};
}

// The feed is written whole after the walk, from tonight's newest files
// and what the board's state kept of earlier nights; the state takes the
// new window once the feed has its name (RunDataJob).
Outcome WriteAtom(RunState& run, const ListingJob& job, const FeedContext& context,
               const BoardRules& rules) {
  FeedMemory& memory = BoardStateOf(run).FeedOf(job.outputPath.View());
  AtomFeed feed(context, WindowOf(job, run.startTime),
                {memory.updated, memory.entries});
  const JobSelection selection = SelectionOf(job, run.settings);
  ProcessUploadList({run.uploadList, run.listing, run.creditFile}, job, rules,
                    run.display, nullptr,
                    {.sink = &feed, .selection = &selection});
  FeedPast past = feed.Finish(run.listing);
  memory.updated = past.updated;
  memory.entries = std::move(past.entries);
  return std::nullopt;
}

// Whether a data job's writer changed what the board remembers.
enum class StateUse { kNone, kChanged };

// The board's page that a feed links to: its address and its anchors of
// tonight's files, from a walk of the page's own job (its areas, its cap),
// so that each entry links to the line the page gives its file.
struct FeedPage {
  std::string address;  // empty when none of the pages is in its folder
  PageAnchorsByKey anchors;
};

void FindFeedPage(RunState& run, const ListingJob& job, FeedPage& page) {
  if (!AsksFor(job, ListingFormat::kAtom) || !run.settings.site) return;
  if (!run.webPages) run.webPages = WebPageJobsIn(run.jobs, run.settings);
  const ListingJob* pageJob = PageOfFeed(job, *run.webPages);
  if (!pageJob) return;
  page.address =
      AddressInFolder(*run.settings.site, pageJob->outputPath.View());
  if (run.settings.download) return;  // each entry links to its file
  TextReader list;
  OpenResult opened = list.Open(run.settings.inputPath, FileKinds::kRereadable);
  if (!opened.opened()) {
    throw IoError(opened.error, "reopening", run.settings.inputPath);
  }
  TextWriter nowhere;
  nowhere.OpenSink();
  CreditFile credits{""};
  credits.OpenSink();
  const JobSelection selection = SelectionOf(*pageJob, run.settings);
  ProgressDisplay quiet;
  ProcessUploadList({list, nowhere, credits}, *pageJob,
                    {run.settings.sysopName, run.settings.hiddenAreas}, quiet,
                    nullptr,
                    {.sink = &page.anchors,
                     .quiet = true,
                     .selection = &selection});
}

// A JSON document or an Atom feed. Written on every night, with no files
// too, so that a page reading it or a feed reader following it finds it.
Outcome RunDataJob(RunState& run, const ListingJob& job, DataWriter write,
                   StateUse state) {
  if (Outcome failure = RefusalOfSourceDate(run.sourceDate, job)) {
    return failure;
  }
  if (Outcome failure = CreateListing(run, job.outputPath)) return failure;
  FeedPage page;
  try {
    FindFeedPage(run, job, page);
  } catch (const std::bad_alloc&) {
    throw IoError(ENOMEM, "writing", job.outputPath);
  }
  FeedContext context{run.settings.boardName.View(),
                      run.settings.sysopName.View(),
                      run.startTime,
                      run.settings.site ? &*run.settings.site : nullptr,
                      job.outputPath.View(),
                      run.settings.download ? &*run.settings.download : nullptr,
                      page.address,
                      page.address.empty() ? nullptr : &page.anchors,
                      run.settings.dateOrder};
  BoardRules rules{run.settings.sysopName, run.settings.hiddenAreas};
  try {
    if (Outcome failure = write(run, job, context, rules)) return failure;
  } catch (const std::bad_alloc&) {
    // A feed holds its window and the entries of earlier nights.
    throw IoError(ENOMEM, "writing", job.outputPath);
  }
  run.listing.Close();
  // After the file's rename: a failure in between leaves a state a night
  // behind the feed, which the next night mends (ARCHITECTURE.md).
  if (state == StateUse::kChanged) SaveBoardState(run.board);
  if (Outcome failure = ReopenUploadList(run)) return failure;
  run.creditFile.Remove();
  return std::nullopt;
}

// The job's listing, as a listing job writes it, into run.listing.
ListingResult WriteJobListing(RunState& run, const ListingJob& job,
                              FileFilter* filter = nullptr,
                              ListingPlaces* places = nullptr,
                              ListingMarks* marks = nullptr) {
  const JobSelection selection = SelectionOf(job, run.settings);
  try {
    return GenerateListing({run.uploadList, run.listing, run.creditFile},
                           HeaderAndFooterOf(run, job), job,
                           {run.settings.sysopName, run.settings.hiddenAreas},
                           run.uploaders, run.display, filter, &selection,
                           places, marks);
  } catch (const std::bad_alloc&) {
    // A thanks section too large for the memory there is: the names go
    // first, so that the report and the clean-up have room.
    run.listing.SetFilter(nullptr);
    run.uploaders = UploaderTable();
    throw IoError(ENOMEM, "writing", job.outputPath);
  }
}

// A packet's path: its folder, then its name.
std::string PathInFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (FolderPrefixOf(folder) != folder) path += '/';
  return path + std::string(name);
}

// The announcement, its text spooled and split into parts, as a new packet
// in the job's folder, never over a file.
Outcome WriteAnnouncement(RunState& run, const ListingJob& job,
                          const std::vector<AnnouncementPart>& parts,
                          SpoolFile& text) {
  const Settings& s = run.settings;
  const std::uint64_t first =
      TakeSerials(run, static_cast<std::uint32_t>(parts.size()));
  PacketContext context{*s.address,
                        s.uplink.value_or(*s.address),
                        s.password.View(),
                        job.echoTag.View(),
                        s.boardName.View(),
                        s.sysopName.View(),
                        run.version,
                        run.packetTime,
                        LocalUtcOffsetMinutes(run.packetTime),
                        static_cast<std::uint32_t>(first),
                        s.subject.View(),
                        s.origin.View()};
  const std::string_view folder = job.outputPath.View();
  // Recorded before the packet exists, so that however this run ends, no
  // later run takes these serials again.
  BoardStateOf(run).lastSerial = *run.nextSerial - 1;
  SaveBoardState(run.board);
  TextWriter file;
  if (int error = file.CreateNew(
          PathInFolder(folder, PacketName(context.firstSerial)), NextPacketName);
      error != 0) {
    return Refuse(Refusal::kNoOutput, folder)
        .Because("cannot make a packet in " + std::string(folder) + ": " +
                 std::strerror(error));
  }
  // A message at a time: the packet is as large as the listing.
  WritePacket(
      context, parts,
      [&text](std::uint64_t start, std::size_t size, std::string& out) {
        text.ReadAt(start, size, out);
      },
      [&file](std::string_view bytes) { file.Write(bytes); });
  file.Close();
  return std::nullopt;
}

// What the packet announced, recorded once it has its name: a run that
// ends before this announces those files again, under new serials.
void RememberAnnouncement(RunState& run, const ListingJob& job,
                          AnnouncementFilter& filter) {
  EchoMemory& echo =
      run.board.EchoOf(job.echoTag.View(), job.outputPath.View());
  RememberAnnounced(echo, filter.TakeListed(), NightOf(run.packetTime));
  SaveBoardState(run.board);
}

// Where a packet may not go: nowhere, a device, another user's link in a
// shared folder, or anything but a folder.
Outcome RefusalOfPacketFolder(std::string_view folder) {
  if (Outcome failure = RefusalOfNulIn(folder)) return failure;
  const std::string named = "the folder " + std::string(folder) +
                            " for the packet ";
  if (!DeviceNamedBy(folder).empty()) {
    return Refuse(Refusal::kNoOutput, folder)
        .Because(named + "names a device, not a folder");
  }
  if (!folder.empty() && !SharedDirectoriesAllowFolder(folder)) {
    return Refuse(Refusal::kNoOutput, folder)
        .Because(named + kThroughAnotherUsersLink);
  }
  if (folder.empty() || KindOfPath(folder) != PathKind::kDirectory) {
    return Refuse(Refusal::kNoOutput, folder)
        .Because(named + "does not exist or is no folder");
  }
  return std::nullopt;
}

// Where a packet job's message text waits: the run's own directory, which
// the credit file needs writable anyway.
constexpr const char* kSpoolFolder = ".";

// The job's listing, made as for a listing job, leaves as an echomail
// packet; a night without files posts nothing.
Outcome RunPacketJob(RunState& run, const ListingJob& job) {
  const std::string_view folder = job.outputPath.View();
  // In a listing job's order: the header and footer, then where it goes.
  if (Outcome failure = OpenHeaderAndFooter(run, job)) return failure;
  if (Outcome failure = RefusalOfPacketFolder(folder)) {
    CloseHeaderAndFooter(run);
    return failure;
  }
  BoardState& board = BoardStateOf(run);
  AnnouncementFilter announced(board.EchoOf(job.echoTag.View(), folder),
                               NightOf(run.packetTime), run.announce);
  // The message text waits on the disk, not in memory, until the walk
  // has told how many messages it makes.
  SpoolFile spool;
  if (int error = spool.Create(kSpoolFolder); error != 0) {
    CloseHeaderAndFooter(run);
    throw IoError(error, "creating",
                  std::string("a spool file in ") + kSpoolFolder);
  }
  AnnouncementText text;
  text.DrainTo([&spool](std::string_view bytes) { spool.Append(bytes); });
  run.listing.OpenSink();
  run.listing.SetFilter(&text);
  const ListingResult result = WriteJobListing(run, job, &announced, nullptr, &text);
  if (result.creditFileNotReopened) {
    run.listing.SetFilter(nullptr);
    return Refuse(Refusal::kCreditFileNotReopened);
  }
  CloseHeaderAndFooter(run);
  try {
    run.listing.Close();
    if (result.walk.anyFileListed) {
      if (Outcome failure = WriteAnnouncement(run, job, text.parts(), spool)) {
        return failure;
      }
      RememberAnnouncement(run, job, announced);
    } else if (announced.announcedBefore() > 0) {
      ShowNotice(run.display,
                 "No packet for " + std::string(job.echoTag.View()) +
                     ": its echo has had every file of tonight announced");
    }
  } catch (const std::bad_alloc&) {
    // The parts of a very long announcement.
    run.listing.SetFilter(nullptr);
    run.uploaders = UploaderTable();
    throw IoError(ENOMEM, "writing", folder);
  }
  if (Outcome failure = ReopenUploadList(run)) return failure;
  run.creditFile.Remove();
  return std::nullopt;
}

// How a listing file leaves: as its bytes, or through a filter that may
// want to know the listing's places.
struct ListingOutput {
  OutputFilter* filter = nullptr;
  ListingPlaces* places = nullptr;
  EmptyNight emptyNight = EmptyNight::kDelete;
};

// A listing file, its bytes through the output's filter on their way out
// when there is one.
Outcome RunListingFileJob(RunState& run, const ListingJob& job,
                          ListingOutput output) {
  if (Outcome failure = OpenHeaderAndFooter(run, job)) return failure;
  if (Outcome failure = CreateListing(run, job.outputPath)) return failure;
  run.listing.SetFilter(output.filter);
  const ListingResult result =
      WriteJobListing(run, job, nullptr, output.places);
  if (result.creditFileNotReopened) {
    run.listing.SetFilter(nullptr);
    return Refuse(Refusal::kCreditFileNotReopened);
  }
  CloseHeaderAndFooter(run);
  CloseListing(run, result.walk.anyFileListed, output.emptyNight);
  run.listing.SetFilter(nullptr);
  if (Outcome failure = ReopenUploadList(run)) return failure;
  run.creditFile.Remove();
  return std::nullopt;
}

// The board's name as the title; a link to each feed that the run writes
// into the page's folder (the same folder however it is spelt), once. A
// job that the run will refuse writes nothing to link to.
PageHead WebPageHead(const RunState& run, const ListingJob& page) {
  // The board's name as the feed and the JSON give it: without its
  // colour codes.
  std::string scratch;
  std::vector<ListingRun> runs;
  PageHead head{.title = std::string(kPageTitlePrefix) +
                         std::string(WithoutColourCodes(
                             run.settings.boardName.View(), scratch, runs)),
                .alternates = {}};
  const FileIdentity folder =
      IdentityOfPath(DirectoryOf(page.outputPath.View()));
  for (const JobLine& line : run.jobs) {
    const std::string_view path = line.job.outputPath.View();
    const std::string_view type = RowOf(FormatOf(line.job)).pageLinkType;
    if (line.cut || type.empty() || path.empty() ||
        RefusalOfJob(line.job, run.settings) ||
        !SameFile(folder, IdentityOfPath(DirectoryOf(path)))) {
      continue;
    }
    AlternateLink link{type,
                       FileNameAsHref(path.substr(FolderPrefixOf(path).size()))};
    bool known = false;
    for (const AlternateLink& other : head.alternates) {
      known = known || other.href == link.href;
    }
    if (!known) head.alternates.push_back(std::move(link));
  }
  return head;
}

Outcome RunJob(RunState& run, const JobLine& line) {
  const ListingJob& job = line.job;
  // A cut line would write to a file of another name, or lose an option.
  if (line.cut) {
    return Refuse(Refusal::kNoOutput, job.outputPath)
        .Because("the " + std::string(kJobKey) + " line of " +
                 std::string(job.outputPath.View()) +
                 " is longer than 255 characters and was cut");
  }
  if (Outcome refusal = RefusalOfJob(job, run.settings)) {
    // The message without its "ERROR: ".
    std::string why = refusal->message.substr(refusal->message.find(' ') + 1);
    if (!refusal->cause.empty()) why += ": " + refusal->cause;
    return std::move(*refusal).Because(
        "the job " + std::string(kJobKey) +
        std::string(job.outputPath.View()) + " cannot be done: " + why);
  }
  return RowOf(FormatOf(job)).write(run, job);
}

Outcome RunListingJobs(RunState& run) {
  if (Outcome failure = OpenSources(run)) return failure;
  run.jobs = ReadJobLines(run.config);
  for (std::size_t i = 0; i < run.jobs.size(); ++i) {
    if (i > 0) CreateCreditFile(run);
    if (Outcome failure = RunJob(run, run.jobs[i])) return failure;
  }
  return std::nullopt;
}

void CleanUp(RunState& run) {
  run.config.reader.Close();
  run.uploadList.Close();
  if (!run.creditFile.gone()) run.creditFile.Remove();
}

// Returns the failure that ended the run early, if any; I/O failures are
// thrown.
Outcome Run(RunState& run, const RunOptions& options) {
  if (Outcome failure = ReadConfiguration(run.settings, run.config)) {
    return failure;
  }
  run.version = options.version;
  // A listing written in place waits for another writer as long.
  run.listing.SetLockWait(
      {[&run](const std::string& text) { ShowNotice(run.display, text); },
       options.lockPatience});
  if (Outcome failure = TakeDirectoryLock(run, options.lockPatience)) {
    return failure;
  }
  // Taken under the lock: a run that waited for another must not reuse
  // that run's packet serials.
  run.sourceDate = SourceDateOf(std::getenv(kSourceDateEpoch.data()));
  run.startTime = RunStartTime(run.sourceDate);
  run.packetClockFixed = options.packetClock.has_value();
  run.packetTime = options.packetClock.value_or(ClockNow());
  if (options.announceAgain) run.announce = Announce::kEverythingAgain;
  if (Outcome failure = RunListingJobs(run)) return failure;
  CleanUp(run);
  return std::nullopt;
}

// The road for I/O failures that have no message of their own: one line
// on standard output, and the error number as exit status.
int ReportIoFailure(const IoError& failure) {
  ConsoleFreshLine();
  RestoreNormalColor();
  ConsoleWrite(std::string("qxlst: ") + failure.what());
  ConsoleEndLine();
  const int status = failure.error() > 255 ? 255 : failure.error();
  // An error number that is 1, 2 or 3 ends the run with a status that
  // promises its cause on standard error too.
  if (status >= kStatusNoConfiguration && status <= kStatusNoInput) {
    TellStandardError(failure.what());
  }
  return status;
}

// Memory held back for the road out of a run that runs out of it.
void* roadOutReserve = nullptr;
constexpr std::size_t kRoadOutReserve = 64 * 1024;

// operator new's handler: the reserve goes, and the allocation fails as it
// would without a handler, so that the run ends at its first shortage with
// room for the exception, the clean-up and the report.
void SpendRoadOutReserve() {
  std::free(roadOutReserve);
  roadOutReserve = nullptr;
  throw std::bad_alloc();
}

// The whole run, on every road to its exit status.
int RunToExit(RunState& run, std::string_view configPath,
              const RunOptions& options) {
  try {
    run.settings.configPath = configPath;
    if (Outcome failure = Run(run, options)) {
      // A refusal of another status says its cause when it has one.
      const bool says = (failure->status >= kStatusNoConfiguration &&
                         failure->status <= kStatusNoInput) ||
                        !failure->cause.empty();
      const std::string& cause =
          failure->cause.empty() ? failure->message : failure->cause;
      // The screen clears a terminal: there the cause comes after it, in
      // a log before it, where the screen's last line stays the last.
      if (says && !ConsoleIsLive()) TellStandardError(cause);
      const int status =
          ShowExitScreen(failure->status, kExitTitle, failure->message);
      if (says && ConsoleIsLive()) TellStandardError(cause);
      return status;
    }
    // The screen's own lines need memory too.
    return ShowExitScreen(kStatusOk, kExitTitle, "Returning to OS");
  } catch (const IoError& failure) {
    return ReportIoFailure(failure);
  } catch (const std::bad_alloc&) {
    run.uploaders = UploaderTable();
    return ReportIoFailure(IoError(ENOMEM, "running from", configPath));
  }
}

}  // namespace

JobOutcome WritePlainListing(RunState& run, const ListingJob& job) {
  return RunListingFileJob(run, job, {});
}

// The page is the listing as the viewer's --html shows it once written,
// with the board's head and an anchor on each area and file, and a page
// on a night without files too, where the feeds stay as well.
JobOutcome WriteWebPage(RunState& run, const ListingJob& job) {
  HtmlPageFilter page(WebPageHead(run, job));
  page.LinkFiles(run.settings.download ? &*run.settings.download : nullptr);
  return RunListingFileJob(run, job,
                           {.filter = &page,
                            .places = &page,
                            .emptyNight = EmptyNight::kKeepFile});
}

JobOutcome WriteJsonDocument(RunState& run, const ListingJob& job) {
  return RunDataJob(run, job, WriteJson, StateUse::kNone);
}

JobOutcome WriteAtomFeed(RunState& run, const ListingJob& job) {
  return RunDataJob(run, job, WriteAtom, StateUse::kChanged);
}

JobOutcome WritePacket(RunState& run, const ListingJob& job) {
  return RunPacketJob(run, job);
}

bool ReserveMemoryForTheRoadOut() {
  roadOutReserve = std::malloc(kRoadOutReserve);
  if (roadOutReserve == nullptr) return false;
  std::set_new_handler(SpendRoadOutReserve);
  return true;
}

int ReportNoMemory(int argc, char** argv) {
  // ReportIoFailure's line, in pieces that need no memory of their own.
  char number[8];
  const char* end = std::to_chars(number, number + sizeof number, ENOMEM).ptr;
  const std::string_view pieces[] = {
      "qxlst: I/O error ",
      {number, static_cast<std::size_t>(end - number)},
      " (",
      std::strerror(ENOMEM),
      ") while running from ",
      ChooseConfigPath(argc, argv),
      "\n"};
  for (std::string_view piece : pieces) WriteStandardOutput(piece);
  return ENOMEM;
}

int RunQxlst(int argc, char** argv, const RunOptions& options) {
  DirectoryLockRelease releaseLock;
  RunState run;
  const int status = RunToExit(run, ChooseConfigPath(argc, argv), options);
  return status;
}
