/*
 * Gathers findings one at a time and turns them into a single text, file by file. Add records
 * paths, totals and repeat counts as findings arrive; Report only reads that state, so it can be
 * called more than once. Notes skip the totals and the limit on repeats.
 */
#include "run/findings.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kKeptPerKind = 20;

std::string Counted(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

std::string Line(const Finding& f) {
  std::string line = f.path;
  if (f.line > 0) {
    line += ':';
    line += std::to_string(f.line);
  }
  line += f.severity == Severity::kError     ? ": error: "
          : f.severity == Severity::kWarning ? ": warning: "
                                             : ": note: ";
  line += f.text;
  line += '\n';
  return line;
}

}  // namespace

void Findings::Add(std::string_view kind, Finding finding) {
  if (finding.severity == Severity::kNote) {
    if (std::find(files_.begin(), files_.end(), finding.path) == files_.end()) {
      files_.push_back(finding.path);
    }
    kept_.push_back(std::move(finding));
    return;
  }
  // Counted before the limit applies, so the totals include findings that are not kept: 25 like
  // warnings in one file keep 20, set more to 5 and add 25 to warnings_.
  if (finding.severity == Severity::kError) {
    ++errors_;
  } else {
    ++warnings_;
  }
  // Report walks files_ alone, so a kept finding whose path was missing here would never be
  // printed.
  if (std::find(files_.begin(), files_.end(), finding.path) == files_.end()) {
    files_.push_back(finding.path);
  }
  auto key = std::make_pair(finding.path, std::string(kind));
  auto [at, isNew] = groups_.try_emplace(key);
  Group& group = at->second;
  // Only a key's first arrival is listed, so Report prints at most one "more like" note per file
  // and kind.
  if (isNew) groupOrder_.push_back(key);
  if (group.kept == kKeptPerKind) {
    ++group.more;
    if (group.example.empty()) group.example = finding.text;
    return;
  }
  ++group.kept;
  kept_.push_back(std::move(finding));
}

std::string Findings::Report() const {
  std::string out;
  for (const std::string& file : files_) {
    std::vector<const Finding*> mine;
    for (const Finding& f : kept_) {
      if (f.path == file) mine.push_back(&f);
    }
    // A whole-file finding (line 0) sums a file up: it comes last.
    std::stable_sort(mine.begin(), mine.end(),
                     [](const Finding* a, const Finding* b) {
                       auto rank = [](const Finding* f) {
                         return f->line == 0 ? SIZE_MAX : f->line;
                       };
                       return rank(a) < rank(b);
                     });
    for (const Finding* f : mine) out += Line(*f);
    for (const auto& key : groupOrder_) {
      const Group& group = groups_.at(key);
      if (key.first != file || group.more == 0) continue;
      out += file + ": note: " + std::to_string(group.more) + " more like \"" +
             group.example + "\" not shown\n";
    }
  }
  out += Counted(errors_, "error") + ", " + Counted(warnings_, "warning") +
         "\n";
  return out;
}
