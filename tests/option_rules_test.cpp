// The rules that the option table's columns carry (a key an option needs,
// a group of which one per job, formats that make an option pointless),
// judged over a table of test rows on today's job fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "run/configuration.h"
#include "test_files.h"

namespace {

constexpr unsigned Bit(OptionId id) { return 1u << static_cast<int>(id); }

// /FEED= stands on the totals switch, /DUMP on the hidden-areas switch,
// /NOTE on the thanks switch.
const OptionWord kRows[] = {
    {OptionId::kTotals, "/FEED=", OptionMatch::kWholeWord, ValueKind::kUrl,
     "url", "feed", HeaderKeyId::kHide, "format", 0, "", nullptr,
     [](const ListingJob& j) { return j.totals; }, nullptr},
    {OptionId::kAll, "/DUMP", OptionMatch::kWholeWord, ValueKind::kNone, "",
     "dump", std::nullopt, "format", 0, "", nullptr,
     [](const ListingJob& j) { return j.listHidden; }, nullptr},
    {OptionId::kAcknowledge, "/NOTE", OptionMatch::kWholeWord, ValueKind::kNone,
     "", "note", std::nullopt, "", Bit(OptionId::kTotals), "", nullptr,
     [](const ListingJob& j) { return j.acknowledge; }, nullptr},
};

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

TEST(OptionRules, AnOptionThatAFormatIgnores) {
  ListingJob job;
  job.acknowledge = true;
  EXPECT_TRUE(IgnoredOptionsOf(job, kRows).empty());
  job.totals = true;
  auto ignored = IgnoredOptionsOf(job, kRows);
  ASSERT_EQ(ignored.size(), 1u);
  EXPECT_EQ(ignored[0].first->word, "/NOTE");
  EXPECT_EQ(ignored[0].second->word, "/FEED=");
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
