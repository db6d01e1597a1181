// The configuration header on arbitrary bytes, checked against the header
// rules applied to the lines as the text-file rules give them: accepted
// exactly when a FILE= line comes and SYSOP=, BBS= and INPUT= all came
// before it, the last of each winning, cut to its field; every HIDE= line
// before it adding its trimmed value unless empty, SUBJECT= and ORIGIN=
// the last of each, whole. The first job's option words are checked too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "run/configuration.h"
#include "support/text_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct ExpectedHeader {
  bool accepted = false;
  std::size_t fileLine = 0;  // index of the first FILE= line
  std::string sysop, board, input;
  std::string subject, origin;  // SUBJECT=, ORIGIN=: empty when missing
  std::vector<std::string> hidden;
};

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(
      text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The words after the line's first blank, split at every blank.
ListingJob WordsByTheRules(std::string_view line) {
  ListingJob job;
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return job;
  std::string_view rest = line.substr(blank + 1);
  for (;;) {
    std::size_t end = rest.find(' ');
    std::string_view word = rest.substr(0, end);
    if (word == "/TOTALS") job.totals = true;
    if (word == "/ALL") job.listHidden = true;
    if (word.size() > 6 && word.substr(0, 6) == "/HEAD=") {
      job.headerPath = word.substr(6);
    }
    if (word.size() > 6 && word.substr(0, 6) == "/FOOT=") {
      job.footerPath = word.substr(6);
    }
    if (end == std::string_view::npos) return job;
    rest = rest.substr(end + 1);
  }
}

ExpectedHeader HeaderByTheRules(const std::vector<std::string>& lines) {
  ExpectedHeader header;
  bool sysop = false, board = false, input = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.substr(0, 5) == "FILE=") {
      header.accepted = sysop && board && input;
      header.fileLine = i;
      return header;
    }
    if (line.substr(0, 6) == "SYSOP=") {
      header.sysop = line.substr(6, 23);
      sysop = true;
    }
    if (line.substr(0, 4) == "BBS=") {
      header.board = line.substr(4, 30);
      board = true;
    }
    if (line.substr(0, 6) == "INPUT=") {
      header.input = line.substr(6);
      input = true;
    }
    // The packets' texts are kept whole, to be cut once made CP437.
    if (line.substr(0, 8) == "SUBJECT=") header.subject = line.substr(8);
    if (line.substr(0, 7) == "ORIGIN=") header.origin = line.substr(7);
    if (line.substr(0, 5) == "HIDE=" && !Trimmed(line.substr(5)).empty()) {
      header.hidden.push_back(Trimmed(line.substr(5)));
    }
  }
  return header;  // no FILE= line
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = fuzz::ReadByTheRules(bytes).lines;
  ExpectedHeader want = HeaderByTheRules(lines);

  static const std::string path = fuzz::ScratchPath("QXLST.CFG");
  fuzz::WriteBytes(path, bytes);
  static ConfigFile config;  // kept: only the first input pays its buffer
  Settings settings;
  settings.configPath = std::string_view(path);
  bool accepted = !ReadConfiguration(settings, config).has_value();
  TextReader& configFile = config.reader;

  Check(accepted == want.accepted);
  if (!accepted) return 0;
  Check(settings.sysopName.View() == want.sysop);
  Check(settings.boardName.View() == want.board);
  Check(settings.inputPath.View() == want.input);
  Check(settings.subject.View() == want.subject);
  Check(settings.origin.View() == want.origin);
  Check(config.line.View() == lines[want.fileLine]);
  Check(settings.hiddenAreas.size() == want.hidden.size());
  for (std::size_t i = 0; i < want.hidden.size(); ++i) {
    Check(settings.hiddenAreas[i].View() == want.hidden[i]);
  }
  ListingJob job = CurrentJob(config)->job;
  ListingJob words = WordsByTheRules(lines[want.fileLine]);
  Check(job.totals == words.totals && job.listHidden == words.listHidden);
  Check(job.headerPath.View() == words.headerPath.View());
  Check(job.footerPath.View() == words.footerPath.View());
  // The file stands at the line after the first FILE= line.
  if (want.fileLine + 1 == lines.size()) {
    Check(configFile.AtEnd());
  } else {
    Text next;
    configFile.ReadLine(next);
    Check(next.View() == lines[want.fileLine + 1]);
  }
  return 0;
}
