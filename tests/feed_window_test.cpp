// The Atom feed's window over the nights: what it keeps of earlier nights
// in the board's state, its ids and times from night to night, its caps
// (/ENTRIES=, /NIGHTS=), a state missing or damaged, and the words'
// refusals and --check's warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::AreaStart;
using fixture::DatedEntry;
using fixture::Join;
using fixture::Lines;
using fixture::Preamble;

// Night n runs at noon UTC on 2027-01-(4 + n): the same day by any clock
// within eleven hours of UTC, Wine's included.
constexpr long long kFirstNight = 1799064000;  // 2027-01-04T12:00:00Z

std::string Day(int n) {
  std::string day = std::to_string(4 + n);
  return "2027-01-" + std::string(2 - day.size(), '0') + day;
}
std::string TimeOf(int n) { return Day(n) + "T12:00:00Z"; }
std::string ClockOf(int n) {
  return "SOURCE_DATE_EPOCH=" + std::to_string(kFirstNight + 86400LL * n);
}

const std::string kTag = "tag:bbs.example.org,2000:";

// Runs night n of the board in dir with one feed job.
RunResult RunNight(const ScratchDir& dir, int n, const Lines& list,
                   const std::string& job = "FILE=NEWS.XML /ATOM") {
  WriteFile(dir / "QXLST.CFG",
            Crlf({"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
                  "URL=https://bbs.example.org/files/", job}));
  WriteFile(dir / "UPLOADS.LST", Crlf(list));
  return RunQxlst(dir.path(), {}, {ClockOf(n), "TZ=UTC"});
}

struct FeedEntry {
  std::string id, published, updated;
  bool operator==(const FeedEntry&) const = default;
};

struct Feed {
  std::string updated;
  std::vector<FeedEntry> entries;
};

std::string Between(const std::string& text, const std::string& open,
                    const std::string& close, std::size_t from) {
  const std::size_t start = text.find(open, from);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(close, start);
  return text.substr(start + open.size(), end - start - open.size());
}

// The feed's times and its entries' ids and times, in order.
Feed Read(const std::string& xml) {
  Feed feed{Between(xml, "<updated>", "</updated>", 0), {}};
  for (std::size_t at = xml.find("<entry>"); at != std::string::npos;
       at = xml.find("<entry>", at + 1)) {
    feed.entries.push_back({Between(xml, "<id>", "</id>", at),
                            Between(xml, "<published>", "</published>", at),
                            Between(xml, "<updated>", "</updated>", at)});
  }
  return feed;
}

std::vector<std::string> IdsOf(const Feed& feed) {
  std::vector<std::string> ids;
  for (const FeedEntry& entry : feed.entries) ids.push_back(entry.id);
  return ids;
}

// What feedparser reads of the feed, as check_clients.py --times writes
// it; empty when the client is missing here.
std::string ReaderTimes(const ScratchDir& dir, bool& missing) {
  const std::string checker = "/usr/bin/python3 '" +
                              std::string(QXLST_SOURCE_DIR) +
                              "/tests/web/check_clients.py' ";
  RunResult result =
      RunShell(dir.path(), checker + "atom NEWS.XML --times TIMES.TXT 2>&1");
  missing = result.status == 77;
  if (missing) return "";
  EXPECT_EQ(result.status, 0) << result.output;
  return ReadFile(dir / "TIMES.TXT");
}

std::string TimesText(const Feed& feed) {
  std::string text = "feed " + feed.updated + "\n";
  for (const FeedEntry& e : feed.entries) {
    text += e.id + " " + e.published + " " + e.updated + "\n";
  }
  return text;
}

// A file of the fifteen nights: where it stands, and the nights that list
// it.
struct BoardFile {
  std::string area, name, date;  // date: empty for an undated file
  std::set<int> nights;
  int changedOn = -1;  // the night its description changes, if any
};

std::vector<BoardFile> FifteenNightsFiles() {
  std::vector<BoardFile> files;
  // One upload a night but the eighth, each listed that night and the
  // next.
  for (int n = 0; n < 15; ++n) {
    if (n == 8) continue;
    files.push_back(
        {"Games", "F" + std::to_string(n) + ".ZIP", Day(n), {n, n + 1}});
  }
  files[3].changedOn = 4;
  // One night only, fourteen nights before the last: it leaves the feed
  // then.
  files.push_back({"Games", "OLD.ZIP", "2026-12-01", {0}});
  // Undated, gone for a while and back within the window.
  files.push_back({"Docs", "README.TXT", "", {0, 1, 2, 10, 11}});
  return files;
}

Lines ListOfNight(const std::vector<BoardFile>& files, int n) {
  Lines list = Preamble();
  for (const std::string area : {"Games", "Docs"}) {
    list = Join({list, AreaStart(area)});
    for (const BoardFile& f : files) {
      if (f.area != area || !f.nights.contains(n)) continue;
      const std::string description =
          f.changedOn >= 0 && n >= f.changedOn ? "Now with docs" : "A game";
      list = Join({list, DatedEntry(f.name, "1,000",
                                    f.date.empty() ? "unknown" : f.date,
                                    description, "OLE BRUM")});
    }
  }
  return list;
}

// The feed of night n as the rules give it: every file listed on one of
// the 14 nights up to n, published on its first night, updated then or
// when its description changed; the feed's own time the last night whose
// entries differ from the night's before.
std::map<std::string, FeedEntry> ExpectedEntries(
    const std::vector<BoardFile>& files, int n) {
  std::map<std::string, FeedEntry> entries;
  for (const BoardFile& f : files) {
    const int first = *f.nights.begin();
    bool inWindow = false;
    for (int night : f.nights) inWindow |= night <= n && n - night < 14;
    if (!inWindow) continue;
    const std::string id = kTag +
                           (f.date.empty() ? "undated-" + Day(first) : f.date) +
                           "/" + f.area + "/" + f.name;
    const bool changed = f.changedOn >= 0 && n >= f.changedOn;
    entries[id] = {id, TimeOf(first), TimeOf(changed ? f.changedOn : first)};
  }
  return entries;
}

TEST(FeedWindow, FifteenNightsAsAReaderSeesThem) {
  const std::vector<BoardFile> files = FifteenNightsFiles();
  ScratchDir dir;
  std::map<std::string, FeedEntry> before;
  std::string feedUpdated;
  std::string lastFeed;
  bool readerMissing = false;
  for (int n = 0; n < 15; ++n) {
    SCOPED_TRACE("night " + std::to_string(n));
    const RunResult run = RunNight(dir, n, ListOfNight(files, n));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string xml = ReadFile(dir / "NEWS.XML");
    const Feed feed = Read(xml);

    const std::map<std::string, FeedEntry> expected = ExpectedEntries(files, n);
    std::map<std::string, FeedEntry> seen;
    for (const FeedEntry& entry : feed.entries) {
      EXPECT_TRUE(seen.emplace(entry.id, entry).second) << entry.id << " twice";
    }
    EXPECT_EQ(seen, expected);
    if (n == 0 || expected != before) feedUpdated = TimeOf(n);
    EXPECT_EQ(feed.updated, feedUpdated);
    // Newest first, by the upload date (the undated file by the last
    // night that listed it, which its id does not show).
    std::vector<std::string> days;
    for (const FeedEntry& entry : feed.entries) {
      const std::string own = entry.id.substr(kTag.size());
      if (!own.starts_with("undated-")) days.push_back(own.substr(0, 10));
    }
    EXPECT_TRUE(std::is_sorted(days.rbegin(), days.rend()));
    // A night that changed nothing writes the feed of the night before.
    if (n == 8) {
      EXPECT_TRUE(SameBytes(lastFeed, xml));
    }

    if (!readerMissing && !TestingWindowsBuild()) {
      const std::string times = ReaderTimes(dir, readerMissing);
      if (!readerMissing) {
        EXPECT_EQ(times, TimesText(feed));
      }
    }
    before = expected;
    lastFeed = xml;
  }
  if (readerMissing) std::cout << "feedparser is missing: not asked\n";
}

// SOURCE_DATE_EPOCH: the same state, list and time give the same bytes.
TEST(FeedWindow, SameStateListAndTimeGiveTheSameFiles) {
  const std::vector<BoardFile> files = FifteenNightsFiles();
  ScratchDir dir;
  for (int n = 0; n < 3; ++n) {
    ASSERT_EQ(RunNight(dir, n, ListOfNight(files, n)).status, 0);
  }
  const std::string state = ReadFile(dir / ".qxlst.state");
  ASSERT_EQ(RunNight(dir, 3, ListOfNight(files, 3)).status, 0);
  const std::string feed = ReadFile(dir / "NEWS.XML");
  const std::string after = ReadFile(dir / ".qxlst.state");
  WriteFile(dir / ".qxlst.state", state);
  ASSERT_EQ(RunNight(dir, 3, ListOfNight(files, 3)).status, 0);
  EXPECT_TRUE(SameBytes(feed, ReadFile(dir / "NEWS.XML")));
  EXPECT_TRUE(SameBytes(after, ReadFile(dir / ".qxlst.state")));
}

Lines Area(std::string_view name, std::initializer_list<Lines> entries) {
  Lines lines = AreaStart(name);
  for (const Lines& entry : entries) lines = Join({lines, entry});
  return lines;
}

Lines File(std::string_view name, std::string_view date) {
  return DatedEntry(name, "100", date, "Some file", "OLE BRUM");
}

struct CapCase {
  const char* name;
  const char* words;             // after /ATOM
  std::vector<Lines> nights;     // each night's areas
  std::vector<std::string> ids;  // the last night's feed, without kTag
};

TEST(FeedWindow, CapsKeepTheNewestByDateThenPlace) {
  const CapCase cases[] = {
      // Two of one date: the first in the list is the newer.
      {"tonight over /ENTRIES=",
       "/ENTRIES=2",
       {Area("Games",
             {File("A.ZIP", "2026-12-20"), File("B.ZIP", "2026-12-22"),
              File("C.ZIP", "2026-12-22"), File("D.ZIP", "2026-12-21")})},
       {"2026-12-22/Games/B.ZIP", "2026-12-22/Games/C.ZIP"}},
      {"an undated file counts as tonight's",
       "/ENTRIES=2",
       {Area("Games", {File("A.ZIP", "2026-12-20"), File("U.ZIP", "unknown"),
                       File("B.ZIP", "2026-12-22")})},
       {"undated-2027-01-04/Games/U.ZIP", "2026-12-22/Games/B.ZIP"}},
      // An earlier night's newer file wins over tonight's older one.
      {"earlier nights within /ENTRIES=",
       "/ENTRIES=2",
       {Area("Games",
             {File("A.ZIP", "2026-12-20"), File("B.ZIP", "2026-12-21")}),
        Area("Games", {File("C.ZIP", "2026-12-19")})},
       {"2026-12-21/Games/B.ZIP", "2026-12-20/Games/A.ZIP"}},
      {"/NIGHTS= ends the window",
       "/NIGHTS=2",
       {Area("Games", {File("X.ZIP", "2026-12-20")}),
        Area("Games", {File("Y.ZIP", "2026-12-19")}),
        Area("Games", {File("Z.ZIP", "2026-12-18")})},
       {"2026-12-19/Games/Y.ZIP", "2026-12-18/Games/Z.ZIP"}},
      // Gone past the window, an undated file comes back as a new entry
      // with the night it came back.
      {"an undated file back after the window",
       "/NIGHTS=2",
       {Area("Docs", {File("U.TXT", "unknown")}), Area("Docs", {}),
        Area("Docs", {}), Area("Docs", {File("U.TXT", "unknown")})},
       {"undated-2027-01-07/Docs/U.TXT"}},
      {"the same one within it keeps its id",
       "/NIGHTS=3",
       {Area("Docs", {File("U.TXT", "unknown")}), Area("Docs", {}),
        Area("Docs", {}), Area("Docs", {File("U.TXT", "unknown")})},
       {"undated-2027-01-04/Docs/U.TXT"}},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    for (std::size_t n = 0; n < c.nights.size(); ++n) {
      const RunResult run =
          RunNight(dir, static_cast<int>(n), Join({Preamble(), c.nights[n]}),
                   "FILE=NEWS.XML /ATOM " + std::string(c.words));
      ASSERT_EQ(run.status, 0) << run.output;
    }
    std::vector<std::string> ids;
    for (const std::string& id : c.ids) ids.push_back(kTag + id);
    EXPECT_EQ(IdsOf(Read(ReadFile(dir / "NEWS.XML"))), ids);
  }
}

// A night is the local calendar day of the run's time: an undated file's
// id shows it.
TEST(FeedWindow, NightIsTheLocalDay) {
  SKIP_ON_WINDOWS("Wine takes the time zone from the host, not from TZ");
  const struct {
    const char* zone;
    long long time;
    const char* day;
  } cases[] = {
      {"UTC0", 1799105400, "2027-01-04"},   // 2027-01-04T23:30:00Z
      {"CET-1", 1799105400, "2027-01-05"},  // 00:30 there
      {"EST5", 1799118000, "2027-01-04"},   // 2027-01-05T03:00:00Z, 22:00
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScratchDir dir;
    WriteFile(
        dir / "QXLST.CFG",
        Crlf({"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
              "URL=https://bbs.example.org/files/", "FILE=NEWS.XML /ATOM"}));
    WriteFile(dir / "UPLOADS.LST",
              Crlf(Join({Preamble(), AreaStart("Docs"),
                         DatedEntry("U.TXT", "100", "unknown", "Notes",
                                    "OLE BRUM")})));
    const RunResult run =
        RunQxlst(dir.path(), {},
                 {"SOURCE_DATE_EPOCH=" + std::to_string(c.time),
                  "TZ=" + std::string(c.zone)});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(
        IdsOf(Read(ReadFile(dir / "NEWS.XML"))),
        std::vector<std::string>{kTag + "undated-" + c.day + "/Docs/U.TXT"});
  }
}

struct SpoiltCase {
  const char* name;
  const char* state;  // null: no state file
  const char* says;   // on the run's output; null: nothing
};

// A state that is missing or cannot be taken makes a first night: every
// entry published now, the feed updated now.
TEST(FeedWindow, MissingOrDamagedStateIsAFirstNight) {
  const SpoiltCase cases[] = {
      {"missing", nullptr, nullptr},
      {"damaged", "not a state\n",
       ".qxlst.state is damaged (line 1: it is no qxlst board state); it is "
       "kept as .qxlst.state.damaged; this night goes on without what it "
       "held"},
      {"cut short",
       "qxlst board state, version 1: written by qxlst under its lock; do "
       "not edit\nfeed NEWS.XML 1799064000\n",
       "the file ends before its last record"},
      // A feed's entries that it cannot read are left out, the rest of the
      // state kept.
      {"entries garbled",
       "qxlst board state, version 1: written by qxlst under its lock; do "
       "not edit\nfeed NEWS.XML 1799064000\nentry a b c\nend\n",
       nullptr},
  };
  const Lines list = Join(
      {Preamble(),
       Area("Games", {File("A.ZIP", "2026-12-20"), File("B.ZIP", "unknown")})});
  for (const SpoiltCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(RunNight(dir, 0, list).status, 0);
    if (c.state) {
      WriteFile(dir / ".qxlst.state", c.state);
    } else {
      ASSERT_TRUE(std::filesystem::remove(dir / ".qxlst.state"));
    }
    const RunResult run = RunNight(dir, 1, list);
    ASSERT_EQ(run.status, 0) << run.output;
    if (c.says) {
      EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find("damaged"), std::string::npos) << run.output;
    }
    const Feed feed = Read(ReadFile(dir / "NEWS.XML"));
    EXPECT_EQ(feed.updated, TimeOf(1));
    ASSERT_EQ(feed.entries.size(), 2u);
    for (const FeedEntry& entry : feed.entries) {
      EXPECT_EQ(entry.published, TimeOf(1)) << entry.id;
      EXPECT_EQ(entry.updated, TimeOf(1)) << entry.id;
    }
    EXPECT_EQ(feed.entries[0].id, kTag + "undated-" + Day(1) + "/Games/B.ZIP");
    // The new state is the night's: a third night publishes nothing anew.
    ASSERT_EQ(RunNight(dir, 2, list).status, 0);
    EXPECT_EQ(Read(ReadFile(dir / "NEWS.XML")).entries, feed.entries);
  }
}

TEST(FeedWindow, WordsOutsideTheirRangeAreRefused) {
  const struct {
    const char* words;
    const char* message;  // null: the job is done
  } cases[] = {
      {"/ENTRIES=1 /NIGHTS=1", nullptr},
      {"/ENTRIES=10000 /NIGHTS=366", nullptr},
      {"/ENTRIES=0", "ERROR: /ENTRIES= needs a whole number from 1 to 10000"},
      {"/ENTRIES=10001",
       "ERROR: /ENTRIES= needs a whole number from 1 to 10000"},
      {"/ENTRIES=010", "ERROR: /ENTRIES= needs a whole number from 1 to 10000"},
      {"/ENTRIES=1e3", "ERROR: /ENTRIES= needs a whole number from 1 to 10000"},
      {"/ENTRIES=-5", "ERROR: /ENTRIES= needs a whole number from 1 to 10000"},
      {"/NIGHTS=0", "ERROR: /NIGHTS= needs a whole number from 1 to 366"},
      {"/NIGHTS=367", "ERROR: /NIGHTS= needs a whole number from 1 to 366"},
      {"/NIGHTS=99999999999999999999",
       "ERROR: /NIGHTS= needs a whole number from 1 to 366"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    ScratchDir dir;
    const RunResult run = RunNight(
        dir, 0,
        Join({Preamble(), Area("Games", {File("A.ZIP", "2026-12-20")})}),
        "FILE=NEWS.XML /ATOM " + std::string(c.words));
    if (c.message == nullptr) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_TRUE(FileExists(dir / "NEWS.XML"));
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(dir / "NEWS.XML"));
    EXPECT_FALSE(FileExists(dir / ".qxlst.state"));
  }
}

TEST(FeedWindow, CheckWarnsOfUnusedWordsAndCountsWhatIsLeftOut) {
  ScratchDir dir;
  WriteFile(
      dir / "QXLST.CFG",
      Crlf({"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
            "URL=https://bbs.example.org/files/", "HIDE=Sysop*",
            "FILE=NEWS.XML /ATOM /ENTRIES=2 /NIGHTS=3",
            "FILE=ALL.XML /ATOM /ALL /ENTRIES=2",
            "FILE=ROOM.XML /ATOM /ENTRIES=3", "FILE=NEW.JSN /JSON /ENTRIES=5",
            "FILE=NEW.TXT /NIGHTS=3", "FILE=BAD.XML /ATOM /NIGHTS=400"}));
  // Three files listed, one more in the hidden area.
  WriteFile(dir / "UPLOADS.LST",
            Crlf(Join({Preamble(),
                       Area("Games", {File("A.ZIP", "2026-12-20"),
                                      File("B.ZIP", "2026-12-21"),
                                      File("C.ZIP", "2026-12-22")}),
                       Area("Sysop only", {File("S.ZIP", "2026-12-22")})})));
  const RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
  const std::string kLeadsToTheFolder =
      " entries lead to the folder https://bbs.example.org/files/ "
      "(DOWNLOAD= would lead each to its file)\n";
  EXPECT_EQ(
      check.output,
      "QXLST.CFG:6: note: NEWS.XML: Atom feed, entries up to 2, nights "
      "up to 3, 1 of tonight's 3 files left out (the oldest by date)," +
          kLeadsToTheFolder +
          "QXLST.CFG:7: note: ALL.XML: hidden areas too, Atom feed, "
          "entries up to 2, 2 of tonight's 4 files left out (the oldest "
          "by date)," +
          kLeadsToTheFolder +
          "QXLST.CFG:8: note: ROOM.XML: Atom feed, entries up to 3," +
          kLeadsToTheFolder +
          "QXLST.CFG:9: note: NEW.JSN: JSON document\n"
          "QXLST.CFG:9: warning: /ENTRIES= has no effect without /ATOM; it "
          "is ignored\n"
          "QXLST.CFG:10: note: NEW.TXT: plain style\n"
          "QXLST.CFG:10: warning: /NIGHTS= has no effect without /ATOM; it "
          "is ignored\n"
          "QXLST.CFG:11: note: BAD.XML: Atom feed, nights up to 400," +
          kLeadsToTheFolder +
          "QXLST.CFG:11: error: the job is refused; a run ends with status "
          "2 (\"ERROR: /NIGHTS= needs a whole number from 1 to 366\")\n"
          "1 error, 2 warnings\n");
  EXPECT_EQ(check.status, 2);
}

}  // namespace
