// The board's state file: its text written from the rules of its format,
// read back whole, and every kind of damage refused with its line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "run/board_state.h"
#include "test_files.h"

namespace {

// The state lives in the run's current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

constexpr std::string_view kFirstLine =
    "qxlst board state, version 1: written by qxlst under its lock; do not "
    "edit\n";

BoardState Sample() {
  BoardState state;
  state.lastSerial = 57000000123ull;
  EchoMemory& echo = state.EchoOf("NORDLYS.FILES", "out bound");
  echo.files.push_back({20454, "Games", "DOOM.ZIP", "12-24-26", "2300"});
  // Every byte that a field may hold, blanks and "%" included.
  std::string odd;
  for (int c = 0; c < 256; ++c) odd += static_cast<char>(c);
  echo.files.push_back({20455, odd, "", "2026-12-25", " 12k"});
  FeedMemory& feed = state.FeedOf("web/new.xml");
  feed.updated = 1798675200;
  feed.entries.push_back({"tag:bbs.example.org,2026-12-24:DOOM.ZIP", "", odd});
  return state;
}

TEST(BoardState, TextIsWrittenByItsRules) {
  BoardState state;
  state.lastSerial = 42;
  state.EchoOf("A.B", "IN").files.push_back(
      {7, "Ut ils", "X%Y.ZIP", "", "1\r\n"});
  state.FeedOf("n.xml").entries.push_back({"id", "a b"});
  EXPECT_EQ(FormatBoardState(state),
            std::string(kFirstLine) +
                "serial 42\n"
                "echo A.B IN\n"
                "file 7 Ut%20ils X%25Y.ZIP % 1%0D%0A\n"
                "feed n.xml 0\n"
                "entry id a%20b\n"
                "end\n");
}

TEST(BoardState, ReadsBackWhatItWrites) {
  const BoardState state = Sample();
  const std::string text = FormatBoardState(state);
  // A long record goes on in lines of their own, none past the reader's
  // 255 columns, none cut inside an escape.
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 255u);
  }
  EXPECT_NE(text.find("\n+"), std::string::npos);
  ParsedState parsed = ParseBoardState(text);
  ASSERT_TRUE(parsed.state) << parsed.problem;
  const BoardState& back = *parsed.state;
  EXPECT_EQ(back.lastSerial, state.lastSerial);
  ASSERT_EQ(back.echoes.size(), 1u);
  EXPECT_EQ(back.echoes[0].tag, "NORDLYS.FILES");
  EXPECT_EQ(back.echoes[0].folder, "out bound");
  ASSERT_EQ(back.echoes[0].files.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const AnnouncedFile& a = state.echoes[0].files[i];
    const AnnouncedFile& b = back.echoes[0].files[i];
    EXPECT_TRUE(a.SameFile(b));
    EXPECT_EQ(a.night, b.night);
  }
  ASSERT_EQ(back.feeds.size(), 1u);
  EXPECT_EQ(back.feeds[0].path, "web/new.xml");
  EXPECT_EQ(back.feeds[0].updated, 1798675200);
  EXPECT_EQ(back.feeds[0].entries, state.feeds[0].entries);
}

TEST(BoardState, DamageIsRefusedWithItsLine) {
  const std::string first(kFirstLine);
  const struct {
    const char* name;
    std::string text;
    std::string problem;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"another file", "hello\nend\n", "line 1: it is no qxlst board state"},
      {"another version",
       "qxlst board state, version 2: written by qxlst\nend\n",
       "line 1: it is of version 2, which this qxlst does not read (it reads "
       "version 1)"},
      {"cut short", first + "serial 5\n", "the file ends before its last record"},
      {"cut inside a line", first + "serial 5", "line 2: the file ends inside a line"},
      {"a bad number", first + "serial 5x\nend\n",
       "line 2: a serial record that is not one number"},
      {"two serials", first + "serial 5\nserial 6\nend\n",
       "line 3: a serial record that is not one number"},
      {"a file outside an echo", first + "file 1 a b c d\nend\n",
       "line 2: a file record outside an echo"},
      {"a short file record", first + "echo A IN\nfile 1 a b c\nend\n",
       "line 3: a file record that is not a night and four fields"},
      {"a bad escape", first + "echo A%2 IN\nend\n",
       "line 2: a field that is not escaped as qxlst writes it"},
      {"a raw control byte", first + "echo A\tB IN\nend\n",
       "line 2: a field that is not escaped as qxlst writes it"},
      {"two blanks", first + "echo A  IN\nend\n",
       "line 2: a field that is not escaped as qxlst writes it"},
      {"an unknown record", first + "colour 5\nend\n",
       "line 2: a record of an unknown kind"},
      {"after the end", first + "end\nserial 5\n",
       "line 3: a record after the end"},
      {"a lone continuation", first + "+serial 5\nend\n",
       "line 2: a continued line follows no record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParsedState parsed = ParseBoardState(c.text);
    EXPECT_FALSE(parsed.state);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

// In the run's directory: none is a first night; a damaged one is kept
// aside under its own name and the night goes on without it.
TEST(BoardState, LoadsSavesAndKeepsADamagedFileAside) {
  ScratchDir dir;
  CurrentDirectory here(dir.path());
  LoadedState first = LoadBoardState();
  EXPECT_FALSE(first.found);
  EXPECT_EQ(first.problem, "");
  SaveBoardState(Sample());
  LoadedState second = LoadBoardState();
  EXPECT_TRUE(second.found);
  EXPECT_EQ(second.problem, "");
  EXPECT_EQ(second.state.lastSerial, Sample().lastSerial);
  WriteFile(dir / ".qxlst.state", std::string(kFirstLine) + "serial 1\n");
  LoadedState damaged = LoadBoardState();
  EXPECT_FALSE(damaged.found);
  EXPECT_EQ(damaged.problem,
            ".qxlst.state is damaged (the file ends before its last record); "
            "it is kept as .qxlst.state.damaged");
  EXPECT_FALSE(damaged.state.lastSerial);
  EXPECT_EQ(ReadFile(dir / ".qxlst.state.damaged"),
            std::string(kFirstLine) + "serial 1\n");
  EXPECT_FALSE(FileExists(dir / ".qxlst.state"));
}

}  // namespace

AnnouncedFile FileOf(NightNumber night, std::string name) {
  return {night, "Games", std::move(name), "2026-12-24", "41,000"};
}

std::vector<std::string> NamesOf(const EchoMemory& echo) {
  std::vector<std::string> names;
  for (const AnnouncedFile& file : echo.files) {
    names.push_back(file.name + "@" + std::to_string(file.night));
  }
  return names;
}

// What an echo remembers: a file announced again moves to tonight, one of
// 60 nights ago is forgotten, and a file listed twice in a night is one.
TEST(BoardState, EchoRemembersSixtyNightsOldestFirst) {
  EchoMemory echo{"NORDLYS.FILES", "in",
                  {FileOf(100, "OLDEST.ZIP"), FileOf(101, "AGAIN.ZIP"),
                   FileOf(102, "KEPT.ZIP")}};
  RememberAnnounced(echo,
                    {FileOf(160, "AGAIN.ZIP"), FileOf(160, "NEW.ZIP"),
                     FileOf(160, "NEW.ZIP")},
                    160);
  EXPECT_EQ(NamesOf(echo),
            (std::vector<std::string>{"KEPT.ZIP@102", "AGAIN.ZIP@160",
                                      "NEW.ZIP@160"}));
}

// At most 100,000 files an echo: the oldest go first.
TEST(BoardState, EchoKeepsTheNewestHundredThousandFiles) {
  EchoMemory echo{"NORDLYS.FILES", "in", {}};
  std::vector<AnnouncedFile> night;
  for (int i = 0; i < 100'002; ++i) {
    night.push_back(FileOf(7, std::string("F").append(std::to_string(i))));
  }
  RememberAnnounced(echo, {FileOf(6, "FIRST.ZIP")}, 6);
  RememberAnnounced(echo, night, 7);
  ASSERT_EQ(echo.files.size(), 100'000u);
  EXPECT_EQ(echo.files.front().name, "F2");
  EXPECT_EQ(echo.files.back().name, "F100001");
}

// A night of more files than an echo remembers: the filter holds a
// bounded number of them, and the newest are remembered.
TEST(BoardState, FilterOfAHugeNightHoldsWhatIsRemembered) {
  EchoMemory echo{"NORDLYS.FILES", "in", {}};
  AnnouncementFilter filter(echo, 7, Announce::kNewFiles);
  const int night = 210'001;
  std::vector<std::string> names;
  for (int i = 0; i < night; ++i) names.push_back("F" + std::to_string(i));
  for (const std::string& name : names) {
    ASSERT_TRUE(filter.Lists({"Games", name, "2026-12-24", "1,000"}));
    ASSERT_LT(filter.listed().size(), 125'000u);
  }
  RememberAnnounced(echo, filter.listed(), 7);
  ASSERT_EQ(echo.files.size(), 100'000u);
  EXPECT_EQ(echo.files.front().name, "F110001");
  EXPECT_EQ(echo.files.back().name, "F210000");
}

// The walk's filter: a file the echo remembers is left out and counted,
// by all four of its fields; announcing again lets every file through; a
// file of 60 nights ago is announced again.
TEST(BoardState, FilterLeavesOutWhatTheEchoRemembers) {
  const EchoMemory echo{"NORDLYS.FILES", "in",
                        {FileOf(100, "CHESS.COM"), FileOf(40, "OLD.ZIP")}};
  const struct {
    const char* name;
    UploadMark file;
    bool listedAgain;  // with Announce::kNewFiles
  } cases[] = {
      {"remembered", {"Games", "CHESS.COM", "2026-12-24", "41,000"}, false},
      {"another area", {"Tools", "CHESS.COM", "2026-12-24", "41,000"}, true},
      {"another date", {"Games", "CHESS.COM", "2026-12-25", "41,000"}, true},
      {"another size", {"Games", "CHESS.COM", "2026-12-24", "41,001"}, true},
      {"60 nights ago", {"Games", "OLD.ZIP", "2026-12-24", "41,000"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnnouncementFilter filter(echo, 100, Announce::kNewFiles);
    EXPECT_EQ(filter.Lists(c.file), c.listedAgain);
    EXPECT_EQ(filter.announcedBefore(), c.listedAgain ? 0u : 1u);
    EXPECT_EQ(filter.listed().size(), c.listedAgain ? 1u : 0u);
    AnnouncementFilter again(echo, 100, Announce::kEverythingAgain);
    EXPECT_TRUE(again.Lists(c.file));
    ASSERT_EQ(again.listed().size(), 1u);
    EXPECT_EQ(again.listed()[0].night, 100);
    EXPECT_EQ(again.listed()[0].name, c.file.fileName);
  }
}

// TZ set, or unset with nullptr, and read again by the C library.
void SetTimeZone(const char* zone) {
#ifdef _WIN32
  _putenv_s("TZ", zone ? zone : "");
  _tzset();
#else
  if (zone) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
#endif
}

// A night is the local calendar day of a moment.
TEST(BoardState, NightIsTheLocalCalendarDay) {
  const struct {
    const char* timeZone;
    UtcSeconds time;
    NightNumber night;
  } cases[] = {
      {"UTC0", 0, 0},
      {"UTC0", 86399, 0},
      {"UTC0", 86400, 1},
      {"UTC0", -1, -1},
      {"HST10", 122400, 1},  // 1970-01-02 00:00 at UTC-10
      {"HST10", 122399, 0},
      {"CET-1", 1798066800, 20811},  // 2026-12-24 00:00 at UTC+1
      {"CET-1", 1798066799, 20810},
  };
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.timeZone) + " " + std::to_string(c.time));
    SetTimeZone(c.timeZone);
    EXPECT_EQ(NightOf(c.time), c.night);
  }
  SetTimeZone(saved ? old.c_str() : nullptr);
}
