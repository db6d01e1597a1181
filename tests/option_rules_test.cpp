// The rules that the option table's columns carry (a key an option needs,
// a group of which one per job, formats that make an option pointless),
// judged over a table of test rows on today's job fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "run/configuration.h"
#include "test_files.h"

namespace {

// /FEED= stands on the totals switch, /DUMP on the hidden-areas switch,
// /NOTE on the thanks switch, which data files ignore, /DEPTH= on the
// header path, which the web page alone uses; /PAGE is the web page's
// word, /JSON the JSON document's.
const OptionWord kRows[] = {
    {.id = OptionId::kTotals,
     .word = "/FEED=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kUrl,
     .valueName = "url",
     .switchesOn = "feed",
     .help = "",
     .needsKey = HeaderKeyId::kHide,
     .group = "format",
     .isOn = [](const ListingJob& j) { return j.totals; }},
    {.id = OptionId::kAll,
     .word = "/DUMP",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "dump",
     .help = "",
     .group = "format",
     .isOn = [](const ListingJob& j) { return j.listHidden; }},
    {.id = OptionId::kAcknowledge,
     .word = "/NOTE",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "note",
     .help = "",
     .ignoredBy = KindBit(JobKind::kDataFile),
     .isOn = [](const ListingJob& j) { return j.acknowledge; },
     .refusedBy = KindBit(JobKind::kPacket)},
    {.id = OptionId::kHead,
     .word = "/DEPTH=",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "depth",
     .help = "",
     .usedBy = FormatBit(ListingFormat::kHtml),
     .isOn = [](const ListingJob& j) { return !j.headerPath.Empty(); }},
    {.id = OptionId::kHtml,
     .word = "/PAGE",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "page",
     .help = "",
     .format = ListingFormat::kHtml},
    {.id = OptionId::kJson,
     .word = "/JSON",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "data",
     .help = "",
     .format = ListingFormat::kJson},
    {.id = OptionId::kPacket,
     .word = "/PKT=",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "packet",
     .help = "",
     .format = ListingFormat::kPacket},
};

void AskFor(ListingJob& job, ListingFormat format) {
  job.formats |= 1u << static_cast<int>(format);
}

const unsigned kHideGiven = 1u << static_cast<int>(HeaderKeyId::kHide);

TEST(OptionRules, JobsRefusedForAMissingKeyOrTwoOfAGroup) {
  const struct {
    const char* name;
    bool feed, dump;
    unsigned keysGiven;
    std::optional<std::string> message;
  } cases[] = {
      {"neither", false, false, 0, std::nullopt},
      {"the key missing", true, false, 0,
       "ERROR: /FEED= needs HIDE= in the configuration"},
      {"the key given", true, false, kHideGiven, std::nullopt},
      {"two of a group", true, true, kHideGiven,
       "ERROR: Only one of /FEED=, /DUMP in a FILE= line"},
      {"one of a group alone", false, true, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListingJob job;
    job.totals = c.feed;
    job.listHidden = c.dump;
    Settings settings;
    settings.keysGiven = c.keysGiven;
    std::optional<RunFailure> refusal = RefusalOfJob(job, settings, kRows);
    ASSERT_EQ(refusal.has_value(), c.message.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->status, 2);
    EXPECT_EQ(refusal->message, *c.message);
  }
}

// A format's kind of job decides what it ignores and cannot carry.
TEST(OptionRules, WhatAKindOfJobIgnoresOrRefuses) {
  const struct {
    const char* name;
    std::optional<ListingFormat> format;
    const char* ignoredBy;  // null: /NOTE is not ignored
    std::optional<std::string> refusal;
  } cases[] = {
      {"a plain listing", std::nullopt, nullptr, std::nullopt},
      {"a listing's kind", ListingFormat::kHtml, nullptr, std::nullopt},
      {"a data file", ListingFormat::kJson, "/JSON", std::nullopt},
      {"a packet", ListingFormat::kPacket, nullptr,
       "ERROR: /PKT= cannot carry /NOTE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListingJob job;
    job.acknowledge = true;
    if (c.format) AskFor(job, *c.format);
    auto ignored = IgnoredOptionsOf(job, kRows);
    ASSERT_EQ(ignored.size(), c.ignoredBy ? 1u : 0u);
    if (c.ignoredBy) {
      EXPECT_EQ(ignored[0].first->word, "/NOTE");
      EXPECT_EQ(ignored[0].second->word, c.ignoredBy);
    }
    std::optional<RunFailure> refusal =
        RefusalOfJob(job, Settings(), kRows);
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value());
    if (refusal) {
      EXPECT_EQ(refusal->message, *c.refusal);
    }
  }
}

// A word that one format alone uses is named, with that format's word,
// for a job of any other.
TEST(OptionRules, WordsOfOneFormatAreUnusedByTheOthers) {
  const struct {
    const char* name;
    std::optional<ListingFormat> format;
    bool unused;
  } cases[] = {
      {"a plain listing", std::nullopt, true},
      {"the format that uses it", ListingFormat::kHtml, false},
      {"another data format", ListingFormat::kJson, true},
      {"a packet", ListingFormat::kPacket, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListingJob job;
    job.headerPath = std::string_view("HEAD.ANS");
    if (c.format) AskFor(job, *c.format);
    auto unused = UnusedOptionsOf(job, kRows);
    ASSERT_EQ(unused.size(), c.unused ? 1u : 0u);
    if (c.unused) {
      EXPECT_EQ(unused[0].first->word, "/DEPTH=");
      EXPECT_EQ(unused[0].second->word, "/PAGE");
    }
    // Without the word on, nothing.
    job.headerPath.Clear();
    EXPECT_TRUE(UnusedOptionsOf(job, kRows).empty());
  }
}

// A format word is on when the job asks for its format, and decoding sets
// it: no hook of its own to forget.
TEST(OptionRules, FormatWordsFollowTheirFormat) {
  for (const OptionWord& option : OptionWords()) {
    if (!option.format) continue;
    SCOPED_TRACE(std::string(option.word));
    std::string line = "FILE=OUT ";
    line += option.word;
    if (option.value != ValueKind::kNone) line += "TAG";
    const ListingJob job = DecodeJob(line);
    EXPECT_EQ(FormatOf(job), *option.format);
    EXPECT_TRUE(IsOn(option, job));
    EXPECT_FALSE(IsOn(option, DecodeJob("FILE=OUT")));
  }
}

// The header records which keys it was given, for the options that need
// one.
TEST(OptionRules, TheHeaderRecordsTheKeysGiven) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "with HIDE=" : "without HIDE=");
    ScratchDir dir;
    std::string text = "SYSOP=LARS\r\nBBS=Test\r\nINPUT=UPLOADS.LST\r\n";
    if (hide) text += "HIDE=Games\r\n";
    WriteFile(dir / "QXLST.CFG", text + "FILE=NEW.TXT\r\n");
    Settings settings;
    settings.configPath = dir / "QXLST.CFG";
    ConfigFile config;
    ASSERT_FALSE(ReadConfiguration(settings, config).has_value());
    EXPECT_EQ((settings.keysGiven & kHideGiven) != 0, hide);
    EXPECT_NE(settings.keysGiven & 1u << static_cast<int>(HeaderKeyId::kInput),
              0u);
  }
}

}  // namespace

namespace {

// What a job lists, asked without a walk, as the run's walk takes it: the
// cap where the job's kind uses it, HIDE= unless /ALL, and /AREAS=.
TEST(OptionRules, JobListsFileAsTheRunsWalkDoes) {
  Settings settings;
  settings.hiddenAreas = {Text("Sysop*")};
  const struct {
    const char* line;
    const char* area;
    std::uint64_t position;
    bool listed;
  } cases[] = {
      {"FILE=A.TXT", "Games", 5000, true},
      {"FILE=A.TXT /MAX=2", "Games", 2, true},
      {"FILE=A.TXT /MAX=2", "Games", 3, false},
      {"FILE=A.HTM /HTML /MAX=2", "Games", 3, false},
      {"FILE=in /PKT=X /MAX=2", "Games", 3, false},
      {"FILE=A.JSN /JSON /MAX=2", "Games", 3, true},
      {"FILE=A.XML /ATOM /MAX=2", "Games", 3, true},
      {"FILE=A.TXT /AREAS=Util*", "Games", 1, false},
      {"FILE=A.JSN /JSON /AREAS=!Games", "Games", 1, false},
      {"FILE=A.TXT", "Sysop Only", 1, false},
      {"FILE=A.TXT /ALL /AREAS=Sysop?Only", "Sysop Only", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(JobListsFile(DecodeJob(c.line), settings, c.area, c.position),
              c.listed);
  }
}

}  // namespace
