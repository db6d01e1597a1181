#include "run/driver.h"

#include <string>

#include "listing/banners.h"
#include "run/exit_screen.h"
#include "support/io_failure.h"

namespace {

[[noreturn]] void FailWithPath(int status, std::string_view message,
                               std::string_view path) {
  std::string text(message);
  text.append(path);
  ShowExitScreen(status, kExitTitle, text);
}

void CreateCreditFile(RunState& run) {
  if (int error = run.creditFile.Create(kCreditFileName); error != 0) {
    FailIo(error, "creating", kCreditFileName);
  }
  run.creditFileGone = false;
}

void OpenSources(RunState& run) {
  if (run.settings.inputPath.Empty() ||
      run.uploadList.Open(run.settings.inputPath) != 0) {
    FailWithPath(kStatusNoInput, "ERROR: Cannot open Input File: ",
                 run.settings.inputPath);
  }
  // Creating the credit file truncates it: never when that name is the
  // upload list or the configuration itself.
  FileIdentity existing = IdentityOfPath(kCreditFileName);
  if (SameFile(existing, run.uploadList.identity()) ||
      SameFile(existing, run.configFile.identity()) ||
      run.creditFile.Create(kCreditFileName) != 0) {
    ShowExitScreen(kStatusNoCreditFile, kExitTitle,
                   "ERROR: Cannot write to Temporary File: QXLST151.$$$");
  }
  run.creditFileGone = false;
}

// Truncating the upload list, the configuration or the credit file would
// destroy the board's data, so a job that names one of them fails instead.
bool IsOneOfOurSources(const RunState& run, std::string_view path) {
  FileIdentity target = IdentityOfPath(path);
  return SameFile(target, run.uploadList.identity()) ||
         SameFile(target, run.configFile.identity()) ||
         SameFile(target, run.creditFile.identity());
}

void CreateListing(RunState& run) {
  std::string_view path = run.job.outputPath;
  if (path.empty() || IsOneOfOurSources(run, path) ||
      run.listing.Create(path) != 0) {
    FailWithPath(kStatusNoOutput, "ERROR - Cannot open output file: ", path);
  }
}

void GenerateListing(RunState& run) {
  WriteBanner(run.listing, run.job);
  ProcessUploadList({run.uploadList, run.listing, run.creditFile}, run.job,
                    run.settings.sysopName, run.walk, run.display);
  if (run.walk.someoneCredited && run.job.acknowledge) {
    run.creditFile.Close();
    if (run.creditReader.Open(kCreditFileName) != 0) {
      ShowExitScreen(kStatusCreditFileNotReopened, kExitTitle,
                     "ERROR: Cannot re-open Temporary File: QXLST151.$$$");
    }
    WriteAcknowledgements(run.creditReader, run.listing, run.job,
                          run.uploaders, run.walk.spinnerPhase, run.display);
  }
  WriteCreditLine(run.listing, run.job);
}

void CloseListing(RunState& run) {
  // A device such as /dev/null is never removed, listed or not.
  bool regular = run.listing.identity().regular;
  run.listing.Close();
  if (!run.walk.anyFileListed && regular) DeleteFile(run.job.outputPath);
}

void ReopenUploadList(RunState& run) {
  run.uploadList.Close();
  if (int error = run.uploadList.Open(run.settings.inputPath); error != 0) {
    FailIo(error, "reopening", run.settings.inputPath);
  }
}

void RemoveCreditFile(RunState& run) {
  run.creditFile.Close();
  run.creditReader.Close();
  DeleteFile(kCreditFileName);
  run.creditFileGone = true;
}

void RunListingJobs(RunState& run) {
  OpenSources(run);
  for (;;) {
    if (StartsWith(run.configLine, "FILE=")) {
      run.job = DecodeJob(run.configLine);
      CreateListing(run);
      GenerateListing(run);
      CloseListing(run);
      ReopenUploadList(run);
      RemoveCreditFile(run);
      if (run.configFile.AtEnd()) return;
      run.configFile.ReadLine(run.configLine);
      CreateCreditFile(run);
    } else {
      // Comments, empty lines and misspelt keys.
      if (run.configFile.AtEnd()) return;
      run.configFile.ReadLine(run.configLine);
    }
  }
}

void CleanUp(RunState& run) {
  run.configFile.Close();
  run.uploadList.Close();
  if (!run.creditFileGone) RemoveCreditFile(run);
}

}  // namespace

std::string_view ChooseConfigPath(int argc, char** argv) {
  return argc > 1 ? std::string_view(argv[1]) : kDefaultConfigPath;
}

ListingJob DecodeJob(std::string_view jobLine) {
  ListingJob job;
  // The options count anywhere in the line, inside the path too.
  job.colour = Position("/COLOUR", jobLine) != 0;
  job.acknowledge = Position("/ACK", jobLine) != 0;
  job.messageStyle = Position("/MESS", jobLine) != 0;
  std::size_t blank = Position(" ", jobLine);
  int count = blank == 0 ? 255 : static_cast<int>(blank) - 6;
  job.outputPath = Part(jobLine, 6, count);
  return job;
}

void RunQxlst(int argc, char** argv) {
  RunState run;
  run.walk.someoneCredited = false;  // not reset between jobs
  run.settings.configPath = ChooseConfigPath(argc, argv);
  ReadConfiguration(run.settings, run.configFile, run.configLine);
  RunListingJobs(run);
  CleanUp(run);
  ShowExitScreen(kStatusOk, kExitTitle, "Returning to OS");
}
