#include "check_prediction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <vector>

#include "e2e_support.h"

namespace {

struct Reported {
  std::string path;
  std::size_t line = 0;
  std::string severity;
  std::string text;
};

std::vector<Reported> ParseReport(const std::string& output) {
  static const std::regex kLine(R"(^(.*?):(?:(\d+):)? (error|warning|note): (.*)$)");
  std::vector<Reported> found;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) continue;
    found.push_back({m[1], m[2].matched ? std::stoul(m[2]) : 0, m[3], m[4]});
  }
  return found;
}

// The status an error says a run ends with.
std::optional<int> StatusOf(const std::string& text) {
  static const std::regex kStatus(R"(a run ends with (?:the I/O report and )?status (\d+))");
  std::smatch m;
  if (!std::regex_search(text, m, kStatus)) return std::nullopt;
  return std::stoi(m[1]);
}

// Where the run meets an error: the configuration's opening, its header,
// the upload list, the credit file, then the jobs line by line (a job's
// own refusals in the order the check gives them).
std::size_t RunOrder(const Reported& error, int status) {
  if (status == 1) return 0;
  if (error.text.find("Incorrect config file") != std::string::npos) return 1;
  if (status == 3) return 2;
  if (status == 5) return 3;
  return 4 + error.line;
}

struct JobNote {
  std::size_t line;
  std::string listing;
  std::string what;  // "colour style, thanks section, ..."
};

std::string StyleOfListing(const std::string& listing) {
  if (listing.rfind("\r\n@CLS@", 0) == 0) return "colour style";
  std::size_t second = listing.find("\r\n", 2);
  return listing.substr(0, second).find('\xC9') != std::string::npos
             ? "plain style"
             : "message style";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The listing file a job's path names, as this driver sees the directory.
std::string ListingFile(const std::string& dir, std::string path) {
  if (TestingWindowsBuild()) {
    std::replace(path.begin(), path.end(), '\\', '/');
    // Windows drops a name's trailing dots and blanks.
    while (!path.empty() && (path.back() == '.' || path.back() == ' ')) {
      path.pop_back();
    }
  }
  return dir + "/" + path;
}

void ExpectListingAgrees(const std::string& dir, const JobNote& note,
                         const BoardKnowledge& knowledge) {
  SCOPED_TRACE("the note of line " + std::to_string(note.line) + ": " +
               note.listing + ": " + note.what);
  const std::string file = ListingFile(dir, note.listing);
  if (!FileExists(file)) {
    EXPECT_FALSE(knowledge.everyJobCredits) << "no listing " << file;
    return;
  }
  const std::string listing = ReadFile(file);
  const std::string style = StyleOfListing(listing);
  EXPECT_TRUE(note.what.rfind(style, 0) == 0) << "the listing is in " << style;
  const bool thanks = Has(listing, "thanks go to:");
  if (Has(note.what, "thanks section")) {
    if (knowledge.everyJobCredits) {
      EXPECT_TRUE(thanks);
    }
  } else {
    EXPECT_FALSE(thanks);
  }
  EXPECT_EQ(Has(listing, "Total: "), Has(note.what, "totals"));
  if (!knowledge.headerMarker.empty()) {
    EXPECT_EQ(Has(listing, knowledge.headerMarker), Has(note.what, "header "));
  }
  if (!knowledge.footerMarker.empty()) {
    EXPECT_EQ(Has(listing, knowledge.footerMarker), Has(note.what, "footer "));
  }
}

}  // namespace

void ExpectRunAgreesWithCheck(const std::string& dir,
                              const std::string& checkOutput,
                              const BoardKnowledge& knowledge) {
  std::optional<std::size_t> firstOrder;
  int predicted = 0;
  std::size_t failingLine = SIZE_MAX;
  std::vector<JobNote> notes;
  for (const Reported& r : ParseReport(checkOutput)) {
    if (r.severity == "note") {
      std::size_t colon = r.text.find(": ");
      if (colon != std::string::npos) {
        notes.push_back({r.line, r.text.substr(0, colon), r.text.substr(colon + 2)});
      }
      continue;
    }
    if (r.severity != "error") continue;
    std::optional<int> status = StatusOf(r.text);
    ASSERT_TRUE(status.has_value()) << "an error without a status: " << r.text;
    std::size_t order = RunOrder(r, *status);
    if (!firstOrder || order < *firstOrder) {
      firstOrder = order;
      predicted = *status;
      failingLine = order >= 4 ? r.line : 0;
    }
  }
  RunResult run = RunQxlst(dir, {});
  ASSERT_EQ(run.status, predicted)
      << "--check said:\n" << checkOutput << "the run said:\n" << run.output;
  // The jobs before the one the run ends on have run; of those naming one
  // listing, the last one's is what is left.
  std::map<std::string, JobNote> written;  // by the file, however spelt
  for (const JobNote& note : notes) {
    if (note.line < failingLine) written[ListingFile(dir, note.listing)] = note;
  }
  for (const auto& [path, note] : written) {
    ExpectListingAgrees(dir, note, knowledge);
  }
}
