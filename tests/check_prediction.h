// Holds `qxlst --check -v` to what a real run then does: the status that
// the first error it reports predicts, and what each job wrote.
#pragma once

#include <map>
#include <string>

// What a board's maker knows of it beyond its files, for the stronger
// comparisons; without it only what holds for any board is compared.
struct BoardKnowledge {
  enum class Night {
    kUnknown,
    kEveryJobCredits,  // every job that is run lists a file and thanks
    kNoFiles,          // no job has a file to list
  };
  Night night = Night::kUnknown;
  // A line that only one file holds, by the file's path as a FILE= line
  // names it: a job's output holds it when its note names that file.
  std::map<std::string, std::string> markers;
};

// Runs qxlst on the configuration QXLST.CFG in dir after `--check -v`
// reported checkOutput there, and expects the run to end with the status
// that the check predicts and each listing, web file and packet to agree
// with its job's note.
// Requires: the check ran in dir on the same files, and the run is the
// first to write there.
void ExpectRunAgreesWithCheck(const std::string& dir,
                              const std::string& checkOutput,
                              const BoardKnowledge& knowledge = {});
