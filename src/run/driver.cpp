#include "run/driver.h"

#include <optional>
#include <string>
#include <string_view>

#include "listing/acknowledgements.h"
#include "listing/listing.h"
#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "run/configuration.h"
#include "run/exit_screen.h"
#include "support/console.h"
#include "support/io_error.h"
#include "support/text_file.h"

namespace {

// Where the walk collects the uploaders for the thanks section.
constexpr std::string_view kCreditFileName = "QXLST151.$$$";

struct RunState {
  // What the configuration asks for
  Settings settings;
  ConfigFile config;

  // Open files
  TextReader uploadList;
  TextWriter creditFile;    // while the walk appends to it
  TextReader creditReader;  // while the thanks section reads it back
  TextWriter listing;
  TextReader header;        // "/HEAD=", while the listing is written
  TextReader footer;        // "/FOOT=", likewise

  // Progress of the run
  bool creditFileGone = false;
  UploaderTable uploaders;
  ProgressDisplay display;
};

using Outcome = std::optional<RunFailure>;

RunFailure FailureWithPath(int status, std::string_view message,
                           std::string_view path) {
  std::string text(message);
  text.append(path);
  return {status, text};
}

// The configuration path: the first argument, or "QXLST.CFG" without one.
std::string_view ChooseConfigPath(int argc, char** argv) {
  return argc > 1 ? std::string_view(argv[1]) : kDefaultConfigPath;
}

void CreateCreditFile(RunState& run) {
  if (int error = run.creditFile.Create(kCreditFileName); error != 0) {
    throw IoError(error, "creating", kCreditFileName);
  }
  run.creditFileGone = false;
}

Outcome OpenSources(RunState& run) {
  if (run.settings.inputPath.Empty() ||
      run.uploadList.Open(run.settings.inputPath) != 0) {
    return FailureWithPath(kStatusNoInput, "ERROR: Cannot open Input File: ",
                           run.settings.inputPath);
  }
  // Creating the credit file truncates it: never when that name is the
  // upload list or the configuration itself.
  FileIdentity existing = IdentityOfPath(kCreditFileName);
  if (SameFile(existing, run.uploadList.identity()) ||
      SameFile(existing, run.config.reader.identity()) ||
      run.creditFile.Create(kCreditFileName) != 0) {
    return RunFailure{kStatusNoCreditFile,
                      "ERROR: Cannot write to Temporary File: QXLST151.$$$"};
  }
  run.creditFileGone = false;
  return std::nullopt;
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
  if (path.empty() || IsOneOfOurSources(run, path) ||
      run.listing.Create(path) != 0) {
    return FailureWithPath(kStatusNoOutput,
                           "ERROR - Cannot open output file: ", path);
  }
  return std::nullopt;
}

void CloseListing(RunState& run, std::string_view path, bool anyFileListed) {
  // A device such as /dev/null is never removed, listed or not.
  bool regular = run.listing.identity().regular;
  run.listing.Close();
  if (!anyFileListed && regular) DeleteFile(path);
}

void ReopenUploadList(RunState& run) {
  run.uploadList.Close();
  if (int error = run.uploadList.Open(run.settings.inputPath); error != 0) {
    throw IoError(error, "reopening", run.settings.inputPath);
  }
}

void RemoveCreditFile(RunState& run) {
  run.creditFile.Close();
  run.creditReader.Close();
  DeleteFile(kCreditFileName);
  run.creditFileGone = true;
}

// A header or footer file is only read, but it must be a regular file (a
// FIFO would hold the run) and neither this job's listing nor the credit
// file, which the job truncates and writes.
bool OpenBoardFile(RunState& run, TextReader& reader, std::string_view path,
                   std::string_view listingPath) {
  if (reader.Open(path, FileKinds::kRegularOnly) != 0) return false;
  return !SameFile(reader.identity(), IdentityOfPath(listingPath)) &&
         !SameFile(reader.identity(), run.creditFile.identity());
}

// Both are opened before the listing is created, so that a refusal
// leaves the listing as it was.
Outcome OpenHeaderAndFooter(RunState& run, const ListingJob& job) {
  if (!job.headerPath.Empty() &&
      !OpenBoardFile(run, run.header, job.headerPath, job.outputPath)) {
    return FailureWithPath(kStatusNoHeaderFile,
                           "ERROR: Cannot open Header File: ", job.headerPath);
  }
  if (!job.footerPath.Empty() &&
      !OpenBoardFile(run, run.footer, job.footerPath, job.outputPath)) {
    return FailureWithPath(kStatusNoFooterFile,
                           "ERROR: Cannot open Footer File: ", job.footerPath);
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

Outcome RunJob(RunState& run, const ListingJob& job) {
  if (Outcome failure = OpenHeaderAndFooter(run, job)) return failure;
  if (Outcome failure = CreateListing(run, job.outputPath)) return failure;
  auto reopenCreditFile = [&run]() -> TextReader* {
    run.creditFile.Close();
    if (run.creditReader.Open(kCreditFileName) != 0) return nullptr;
    return &run.creditReader;
  };
  ListingResult result =
      GenerateListing({run.uploadList, run.listing, run.creditFile},
                      HeaderAndFooterOf(run, job), job,
                      {run.settings.sysopName, run.settings.hiddenAreas},
                      run.uploaders, run.display, reopenCreditFile);
  if (result.creditFileNotReopened) {
    return RunFailure{kStatusCreditFileNotReopened,
                      "ERROR: Cannot re-open Temporary File: QXLST151.$$$"};
  }
  CloseHeaderAndFooter(run);
  CloseListing(run, job.outputPath, result.walk.anyFileListed);
  ReopenUploadList(run);
  RemoveCreditFile(run);
  return std::nullopt;
}

Outcome RunListingJobs(RunState& run) {
  if (Outcome failure = OpenSources(run)) return failure;
  for (;;) {
    if (std::optional<ListingJob> job = CurrentJob(run.config)) {
      if (Outcome failure = RunJob(run, *job)) return failure;
      if (!NextLine(run.config)) return std::nullopt;
      CreateCreditFile(run);
    } else if (!NextLine(run.config)) {
      // Comments, empty lines and misspelt keys are skipped.
      return std::nullopt;
    }
  }
}

void CleanUp(RunState& run) {
  run.config.reader.Close();
  run.uploadList.Close();
  if (!run.creditFileGone) RemoveCreditFile(run);
}

// Returns the failure that ended the run early, if any; I/O failures are
// thrown.
Outcome Run(RunState& run) {
  if (Outcome failure = ReadConfiguration(run.settings, run.config)) {
    return failure;
  }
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
  return failure.error() > 255 ? 255 : failure.error();
}

}  // namespace

int RunQxlst(int argc, char** argv) {
  RunState run;
  run.settings.configPath = ChooseConfigPath(argc, argv);
  try {
    if (Outcome failure = Run(run)) {
      return ShowExitScreen(failure->status, kExitTitle, failure->message);
    }
  } catch (const IoError& failure) {
    return ReportIoFailure(failure);
  }
  return ShowExitScreen(kStatusOk, kExitTitle, "Returning to OS");
}
