#include "check_prediction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string_view>
#include <utility>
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
  std::string what;                // "colour style, thanks section, ..."
  std::vector<std::string> items;  // what, split at its commas
};

JobNote NoteOf(const Reported& r) {
  const std::size_t colon = r.text.find(": ");
  JobNote note{r.line, r.text.substr(0, colon), r.text.substr(colon + 2), {}};
  std::size_t start = 0;
  for (std::size_t end;
       (end = note.what.find(", ", start)) != std::string::npos;
       start = end + 2) {
    note.items.push_back(note.what.substr(start, end - start));
  }
  note.items.push_back(note.what.substr(start));
  return note;
}

bool Has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool Says(const JobNote& note, std::string_view item) {
  return std::find(note.items.begin(), note.items.end(), item) !=
         note.items.end();
}

// What a job writes, by the words its note gives the format.
enum class Output { kListing, kWebPage, kJson, kAtom, kPacket };
constexpr std::string_view kPacketItem = "echomail packet for ";

Output OutputOf(const JobNote& note) {
  if (Says(note, "web page")) return Output::kWebPage;
  if (Says(note, "JSON document")) return Output::kJson;
  if (Says(note, "Atom feed")) return Output::kAtom;
  for (const std::string& item : note.items) {
    if (item.rfind(kPacketItem, 0) == 0) return Output::kPacket;
  }
  return Output::kListing;
}

bool IsData(Output output) {
  return output == Output::kJson || output == Output::kAtom;
}

// Line n of text, whose lines end in end.
std::string_view LineOf(std::string_view text, std::string_view end,
                        std::size_t n) {
  std::size_t start = 0;
  for (; n > 0 && start != std::string_view::npos; --n) {
    start = text.find(end, start);
    if (start != std::string_view::npos) start += end.size();
  }
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find(end, start) - start);
}

// The style the banner on a listing's second line shows: the colour style
// draws it in colours, the plain style frames it, the message style does
// neither.
std::string StyleShown(bool coloured, bool framed) {
  if (coloured) return "colour style";
  return framed ? "plain style" : "message style";
}

constexpr std::string_view kCp437Frame = "\xC9";         // top left corner
constexpr std::string_view kUtf8Frame = "\xE2\x95\x94";  // the same, U+2554

std::string StyleOfListing(std::string_view listing) {
  return StyleShown(listing.rfind("\r\n@CLS@", 0) == 0,
                    Has(LineOf(listing, "\r\n", 1), kCp437Frame));
}

// The listing inside a web page is its <pre>, one line an HTML line, each
// colour run a span.
std::string StyleOfWebPage(std::string_view page) {
  constexpr std::string_view kPre = "<pre>\n";
  const std::size_t pre = page.find(kPre);
  if (pre == std::string_view::npos) return "no listing";
  const std::string_view banner =
      LineOf(page.substr(pre + kPre.size()), "\n", 1);
  return StyleShown(Has(banner, "<span"), Has(banner, kUtf8Frame));
}

// A packet's message: its echo and its text after the kludges, its lines
// ended by CR alone and without colour codes.
struct Announcement {
  std::string tag;
  std::string text;
};

Announcement AnnouncementIn(std::string_view packet) {
  constexpr std::string_view kArea = "AREA:";
  Announcement found;
  std::size_t at = packet.find(kArea);
  if (at == std::string_view::npos) return found;
  at += kArea.size();
  std::size_t end = packet.find('\r', at);
  found.tag = packet.substr(at, end - at);
  while (end != std::string_view::npos && end + 1 < packet.size() &&
         packet[end + 1] == '\x01') {
    end = packet.find('\r', end + 1);
  }
  if (end != std::string_view::npos) found.text = packet.substr(end + 1);
  return found;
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
  // "./IN" is IN.
  return std::filesystem::path(dir + "/" + path).lexically_normal().string();
}

// Whether the note gives path as an option's value ("header HEAD.ANS");
// an echo's tag is no file.
bool NamesFile(const JobNote& note, const std::string& path) {
  const std::string asValue = " " + path;
  return std::any_of(
      note.items.begin(), note.items.end(), [&](const std::string& item) {
        return item.rfind(kPacketItem, 0) != 0 && item.ends_with(asValue);
      });
}

// What any output says of the job: its thanks section, totals, and the
// board files it copies.
void ExpectContentAgrees(std::string_view content, const JobNote& note,
                         const BoardKnowledge& knowledge) {
  const bool thanks = Has(content, "thanks go to:");
  if (!Says(note, "thanks section")) {
    EXPECT_FALSE(thanks);
  } else if (knowledge.night == BoardKnowledge::Night::kEveryJobCredits) {
    EXPECT_TRUE(thanks);
  }
  EXPECT_EQ(Has(content, "Total: "), Says(note, "totals"));
  for (const auto& [path, marker] : knowledge.markers) {
    EXPECT_EQ(Has(content, marker), NamesFile(note, path))
        << "the line only " << path << " holds";
  }
}

// The files of a JSON document's totals, or of an Atom feed's entries.
bool DataListsFiles(Output output, const std::string& content) {
  if (output == Output::kAtom) return Has(content, "<entry>");
  // The document's own totals come last.
  constexpr std::string_view kFiles = "\"files\": ";
  const std::size_t last = content.rfind(kFiles);
  if (last == std::string::npos) return false;
  const std::size_t digits = last + kFiles.size();
  return digits < content.size() && content[digits] >= '1' &&
         content[digits] <= '9';
}

void ExpectDataAgrees(Output output, const std::string& content,
                      const JobNote& note, const BoardKnowledge& knowledge) {
  if (output == Output::kJson) {
    EXPECT_EQ(content.rfind("{\n", 0), 0u);
    EXPECT_TRUE(content.ends_with("}\n"));
  } else {
    EXPECT_EQ(content.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(content.ends_with("</feed>\n"));
  }
  for (const std::string& item : note.items) {
    EXPECT_FALSE(item.ends_with(" style")) << "data have no style";
  }
  if (knowledge.night != BoardKnowledge::Night::kUnknown) {
    EXPECT_EQ(DataListsFiles(output, content),
              knowledge.night == BoardKnowledge::Night::kEveryJobCredits);
  }
}

// What the board's knowledge says of one job: a job whose /AREAS= chooses
// none of tonight's areas lists no file, whatever the night has.
BoardKnowledge KnowledgeOfJob(const JobNote& note, BoardKnowledge knowledge) {
  if (Says(note, "none of tonight's areas listed") &&
      knowledge.night != BoardKnowledge::Night::kUnknown) {
    knowledge.night = BoardKnowledge::Night::kNoFiles;
  }
  return knowledge;
}

void ExpectFileAgrees(const std::string& dir, const JobNote& note,
                      const BoardKnowledge& boardKnowledge) {
  const BoardKnowledge knowledge = KnowledgeOfJob(note, boardKnowledge);
  SCOPED_TRACE("the note of line " + std::to_string(note.line) + ": " +
               note.listing + ": " + note.what);
  const Output output = OutputOf(note);
  const std::string file = ListingFile(dir, note.listing);
  if (!FileExists(file)) {
    // A listing of no files is removed; data and pages are written every
    // night.
    EXPECT_FALSE(IsData(output) || output == Output::kWebPage) << "no " << file;
    EXPECT_NE(knowledge.night, BoardKnowledge::Night::kEveryJobCredits)
        << "no listing " << file;
    return;
  }
  const std::string content = ReadFile(file);
  if (IsData(output)) {
    ExpectDataAgrees(output, content, note, knowledge);
  } else if (output == Output::kWebPage &&
             content.ends_with("\nNo new files tonight.\n</pre>\n</body>\n"
                               "</html>\n")) {
    // A night's page without files: the banner and that line, none of the
    // job's parts.
    EXPECT_NE(knowledge.night, BoardKnowledge::Night::kEveryJobCredits)
        << "no files on the page " << file;
    EXPECT_TRUE(note.what.rfind(StyleOfWebPage(content), 0) == 0)
        << "the page is in " << StyleOfWebPage(content);
    return;
  } else {
    EXPECT_NE(knowledge.night, BoardKnowledge::Night::kNoFiles)
        << "a listing of no files: " << file;
    const std::string style = output == Output::kWebPage
                                  ? StyleOfWebPage(content)
                                  : StyleOfListing(content);
    EXPECT_TRUE(note.what.rfind(style, 0) == 0)
        << "the listing is in " << style;
  }
  ExpectContentAgrees(content, note, knowledge);
}

void ExpectPacketAgrees(const std::string& packet, const JobNote& note,
                        const BoardKnowledge& knowledge) {
  const Announcement announcement = AnnouncementIn(packet);
  EXPECT_TRUE(Says(note, std::string(kPacketItem) + announcement.tag))
      << "a packet for " << announcement.tag;
  const std::string style =
      StyleShown(false, Has(LineOf(announcement.text, "\r", 1), kCp437Frame));
  EXPECT_TRUE(note.what.rfind(style, 0) == 0) << "the packet is in " << style;
  ExpectContentAgrees(announcement.text, note, knowledge);
}

// Each job that ran made one packet in its folder when it listed a file,
// under a name that counts up from the last: the folder's packets, in the
// order of their names, are its jobs', in their order.
void ExpectPacketsAgree(const std::string& dir,
                        const std::vector<JobNote>& jobs,
                        const BoardKnowledge& knowledge) {
  // "IN", "IN/" and "./IN" are one folder.
  std::map<std::pair<dev_t, ino_t>,
           std::pair<std::string, std::vector<JobNote>>>
      folders;
  for (const JobNote& note : jobs) {
    // A job whose echo has had every file announced posts nothing.
    if (Says(note, "0 files to announce")) continue;
    const std::string folder = ListingFile(dir, note.listing);
    struct stat facts {};
    if (stat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) {
      ADD_FAILURE() << "line " << note.line << " made packets in " << folder
                    << ", which is no folder";
      continue;
    }
    auto& [path, notes] = folders[{facts.st_dev, facts.st_ino}];
    path = folder;
    notes.push_back(note);
  }
  for (const auto& [id, folder] : folders) {
    const auto& [path, notes] = folder;
    std::vector<std::string> packets;
    for (const std::string& name : ListDir(path)) {
      if (name.ends_with(".pkt")) packets.push_back(path + "/" + name);
    }
    SCOPED_TRACE("the packets in " + path);
    switch (knowledge.night) {
      case BoardKnowledge::Night::kEveryJobCredits:
        ASSERT_EQ(packets.size(), notes.size());
        break;
      case BoardKnowledge::Night::kNoFiles:
        EXPECT_EQ(packets.size(), 0u);
        break;
      case BoardKnowledge::Night::kUnknown:
        EXPECT_LE(packets.size(), notes.size());
        continue;  // which job made which is not known
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
      SCOPED_TRACE("the note of line " + std::to_string(notes[i].line) + ": " +
                   notes[i].what + "; " + packets[i]);
      ExpectPacketAgrees(ReadFile(packets[i]), notes[i], knowledge);
    }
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
      if (r.text.find(": ") != std::string::npos) notes.push_back(NoteOf(r));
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
  // A run that posts messages waits until the clock is past the seconds
  // whose serials it took; the test build's fixed clock does not.
  RunResult run =
      RunQxlst(dir, {}, {"QXLST_TEST_CLOCK=1798093800"}, Program::kTestClock);
  ASSERT_EQ(run.status, predicted)
      << "--check said:\n" << checkOutput << "the run said:\n" << run.output;
  // The jobs before the one the run ends on have run; of those naming one
  // listing, the last one's is what is left. Packets take new names.
  std::map<std::string, JobNote> written;  // by the file, however spelt
  std::vector<JobNote> packetJobs;
  for (const JobNote& note : notes) {
    if (note.line >= failingLine) continue;
    if (OutputOf(note) == Output::kPacket) {
      packetJobs.push_back(note);
    } else {
      written.insert_or_assign(ListingFile(dir, note.listing), note);
    }
  }
  for (const auto& [path, note] : written) {
    ExpectFileAgrees(dir, note, knowledge);
  }
  ExpectPacketsAgree(dir, packetJobs, knowledge);
}
