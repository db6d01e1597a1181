// What `qxlst --check` found, collected and printed in the form compilers
// and editors use: "PATH:LINE: warning: ..." or "PATH: error: ...".
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A note says what a job will do (`--check -v`): it is neither counted nor
// grouped.
enum class Severity { kError, kWarning, kNote };

struct Finding {
  std::string path;
  std::size_t line = 0;  // 1-based; 0 for a finding about the whole file
  Severity severity = Severity::kWarning;
  std::string text;
};

class Findings {
 public:
  // Adds a finding of the given kind (a short name that groups repeats).
  // Past 20 of one kind in one file, the rest are counted, not kept.
  void Add(std::string_view kind, Finding finding);

  std::size_t errors() const { return errors_; }
  std::size_t warnings() const { return warnings_; }

  // Every finding, file by file in the order the files were first named,
  // each file's by line (whole-file findings after them), then a note per
  // kind that had more than were kept, then "N errors, M warnings".
  std::string Report() const;

 private:
  struct Group {
    std::size_t kept = 0;
    std::size_t more = 0;
    std::string example;  // the text of the first one, for the note
  };

  std::vector<std::string> files_;  // in the order first named
  std::vector<Finding> kept_;
  std::map<std::pair<std::string, std::string>, Group> groups_;  // file, kind
  std::vector<std::pair<std::string, std::string>> groupOrder_;
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
};
