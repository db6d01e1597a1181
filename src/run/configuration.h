// The configuration file: its header (who the operator is, the board's
// name, the upload list to read) and, after it, the job lines, one listing
// per FILE= line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listing/job_selection.h"
#include "listing/listing_job.h"
#include "listing/upload_date.h"
#include "run/exit_screen.h"
#include "run/formats.h"
#include "run/refusals.h"
#include "support/bounded_text.h"
#include "support/text_file.h"
#include "view/ftn_address.h"
#include "view/web_address.h"

inline constexpr std::string_view kDefaultConfigPath = "QXLST.CFG";

struct Settings {
  std::string configPath;     // whole, as given: only messages are cut
  BoundedText<23> sysopName;
  BoundedText<30> boardName;  // required, though no listing prints it
  Text inputPath;
  bool inputPathCut = false;  // the INPUT= line that counts was too long
  std::vector<Text> hiddenAreas;  // the HIDE= patterns
  std::optional<WebAddress> site;  // URL=, when it is a usable address
  std::optional<DownloadAddress> download;  // DOWNLOAD=, likewise
  AddressFault siteFault = AddressFault::kNone;  // the rule URL= broke
  bool siteCut = false;
  DateOrder dateOrder = DateOrder::kMonthFirst;  // DATES=
  bool dateOrderKnown = true;  // false when DATES= names no order
  std::optional<FtnAddress> address;  // ADDRESS=, when it is an address
  std::optional<FtnAddress> uplink;   // UPLINK=, likewise
  Text password;            // PASSWORD=: a secret, never shown
  bool passwordCut = false;
  Text subject;             // SUBJECT=: the packets' subject, whole
  Text origin;              // ORIGIN=: their origin line's text, whole
  unsigned keysGiven = 0;  // bits (1 << HeaderKeyId) of the keys given
  // Bits of the keys whose lines are there but whose values do not count.
  unsigned keysUnusable = 0;
};

// The configuration file, open from the header on until the end of the
// run, and the line last read from it.
struct ConfigFile {
  TextReader reader;
  Text line;
};

// Opens settings.configPath, reads the header into settings and leaves
// config at the first "FILE=" line. Returns the failure when the file
// cannot be opened (status 1) or the header is incomplete (status 2).
std::optional<RunFailure> ReadConfiguration(Settings& settings,
                                            ConfigFile& config);

// A FILE= line: the listing it asks for, and whether the line was too long
// and lost its end (a path's end or an option alike).
struct JobLine {
  ListingJob job;
  bool cut = false;
};

// What the value of a key or an option word is.
enum class ValueKind { kNone, kName, kPath, kPattern, kTag, kAddress, kUrl,
                       kUrlPattern, kSecret, kNumber, kChoice };

// The header's keys. They count only at the very start of a line, in
// upper case; each value is the rest of the line, untrimmed (but for a
// pattern) and cut to its field's capacity.
enum class HeaderKeyId { kSysop, kBoard, kInput, kHide, kUrl, kDownload,
                         kAddress, kUplink, kPassword, kSubject, kOrigin,
                         kDates };

struct HeaderKey {
  HeaderKeyId id;
  std::string_view key;     // with its "="
  bool required = false;
  ValueKind value;
  std::string_view valueName;  // for the help: "name", "path", ...
  std::size_t capacity = 0;    // characters of the value kept; 0 for all
  bool repeats = false;        // each line adds a value; else the last wins
  std::string_view help;    // lines after the first indented by the help
  Hook<void(Settings&, std::string_view value, bool lineCut)> store;
  // For a key whose value may be unusable: whether the one stored counts
  // as the key given. Null when any value does.
  Hook<bool(const Settings&)> counts = nullptr;
  // For such a key: why the value stored does not count, as the run's
  // refusal and --check say it. Null when the key's name says enough.
  Hook<std::string(const Settings&)> whyUnusable = nullptr;
};

// Every header key, in the order the help lists them.
std::span<const HeaderKey> HeaderKeys();
const HeaderKey& KeyOf(HeaderKeyId id);
// The header key a line sets, as the header is read; null for any other
// line.
const HeaderKey* HeaderKeyOf(std::string_view line);

// The key of a job line; it also ends the header.
inline constexpr std::string_view kJobKey = "FILE=";

// The options of a FILE= line. The first three count anywhere in the line,
// inside the path too, as they always have; the newer ones only as whole
// words after the path, so that a path or a longer word that merely holds
// one changes nothing. A word that takes a value needs at least one
// character after its "="; given twice, the last one counts.
enum class OptionId { kColour, kMessage, kAcknowledge, kTotals, kAll, kHead,
                      kFoot, kHtml, kJson, kAtom, kPacket, kEntries,
                      kNights, kAreas, kMax };
// No match is 0, so that a row that leaves it out does not build.
enum class OptionMatch { kAnywhere = 1, kWholeWord };

// A row of the option table. The table's checks (run/configuration.cpp)
// make a row that leaves out what its word needs fail to build.
struct OptionWord {
  OptionId id;
  std::string_view word;        // "/HEAD=" for a word that takes a value
  OptionMatch match;
  ValueKind value = ValueKind::kNone;
  std::string_view valueName = {};  // for the help
  std::string_view switchesOn;  // what a job with it writes
  std::string_view help;
  // The format a format word asks for (kFormats, run/formats.h): such a
  // word sets it as the run decodes the job, and is on when the job asks
  // for that format.
  std::optional<ListingFormat> format = std::nullopt;
  std::optional<HeaderKeyId> needsKey = std::nullopt;  // a key the job
                                                       // cannot do without
  std::string_view group = {};  // at most one word of a group per job
  unsigned ignoredBy = 0;       // bits (KindBit) of the kinds ignoring it
  // Bits (FormatBit) of the only formats it means something to; 0 for
  // every format.
  unsigned usedBy = 0;
  // What the word sets in the job, beyond its format.
  Hook<void(ListingJob&, std::string_view value)> apply = nullptr;
  // Whether a decoded job does what the word asks (/MESS not beside
  // /COLOUR), for a word that is no format word; and the value it took,
  // for a word that takes one.
  Hook<bool(const ListingJob&)> isOn = nullptr;
  Hook<const Text*(const ListingJob&)> valueOf = nullptr;
  // For a word that names a file the run reads: its refusal when the file
  // cannot be read.
  std::optional<Refusal> unreadable = std::nullopt;
  // Bits (KindBit) of the kinds of job that cannot carry what it does.
  unsigned refusedBy = 0;
  // Bits (1 << HeaderKeyId) of keys the job reads when given: a value
  // there that does not count refuses the job.
  unsigned usesKeys = 0;
  // For a word whose value must have a form: the check, and the form as
  // the refusal names it.
  Hook<bool(std::string_view)> valueIsUsable = nullptr;
  std::string_view valueForm = {};
};

// Whether a decoded job does what option asks.
bool IsOn(const OptionWord& option, const ListingJob& job);

// What a job writes without a style option.
inline constexpr std::string_view kPlainStyle = "plain style";

// Every option word, in the order the help lists them.
std::span<const OptionWord> OptionWords();
const OptionWord& OptionOf(OptionId id);
// The whole-word option that a word after the path is, as the run decodes
// it; null for any other word (an anywhere option among them).
const OptionWord* WholeWordOptionOf(std::string_view word);
// The anywhere options that text holds, in the table's order.
std::vector<const OptionWord*> AnywhereOptionsIn(std::string_view text);

// The listing a FILE= line asks for.
ListingJob DecodeJob(std::string_view jobLine);

// Why the run refuses a decoded job when it reaches it, before anything of
// the job is written: an option that needs a header key the configuration
// lacks ("ERROR: /X= needs KEY= in the configuration") or has in a form it
// cannot use, a value not of its form, an option that its format cannot
// carry ("ERROR: /X= cannot carry /Y"), or two options of one group
// ("ERROR: Only one of /A, /B in a FILE= line"); nothing when the job can
// be done. A key that does not count has the rule its value broke as the
// failure's cause ("URL= is refused: its host is an IP address; ...").
// options is the table to judge by.
std::optional<RunFailure> RefusalOfJob(
    const ListingJob& job, const Settings& settings,
    std::span<const OptionWord> options = OptionWords());

// The options of a job that another of its options makes pointless, each
// with the one that does.
std::vector<std::pair<const OptionWord*, const OptionWord*>> IgnoredOptionsOf(
    const ListingJob& job, std::span<const OptionWord> options = OptionWords());

// The options of a job whose format makes no use of them, each with the
// word of the first format that does.
std::vector<std::pair<const OptionWord*, const OptionWord*>> UnusedOptionsOf(
    const ListingJob& job, std::span<const OptionWord> options = OptionWords());

// The areas and files that job lists tonight, as the run's walk takes
// them: HIDE= (none with /ALL), /AREAS= and, unless the job's kind ignores
// it, /MAX=. The selection holds a view of settings' patterns.
JobSelection SelectionOf(const ListingJob& job, const Settings& settings);

// Whether job lists the position-th file (from 1) of the area named
// areaName, without a walk: for a job that refers to another's files (a
// feed to the web page's). position counts the area's files that the
// job's filter, if any, lets through.
bool JobListsFile(const ListingJob& job, const Settings& settings,
                  std::string_view areaName, std::uint64_t position);

// The words after a FILE= line's path, split at blanks, empty ones left out.
std::vector<std::string_view> WordsAfterPath(std::string_view jobLine);

// The job of the current line, when it is a FILE= line.
std::optional<JobLine> CurrentJob(const ConfigFile& config);

// Reads the next line; false, reading nothing, when the file is at its end.
bool NextLine(ConfigFile& config);

// The /HTML jobs among jobs that the run would not refuse.
std::vector<ListingJob> WebPageJobsIn(std::span<const JobLine> jobs,
                                      const Settings& settings);
// The same of the configuration read again from its start; none when it
// is no regular file or cannot be read.
std::vector<ListingJob> WebPageJobsOf(const Settings& settings);

// The board's page that a feed links to: of the pages writing into the
// feed's folder, those of the same /ALL before, for an /ALL feed, the
// public ones; of those, the first with the feed's /AREAS=, else the
// first of every area, else the first; null when there is none.
const ListingJob* PageOfFeed(const ListingJob& feed,
                             std::span<const ListingJob> pages);

// The FILE= lines from the current line to the file's end, in order;
// comments, empty lines and misspelt keys are skipped.
std::vector<JobLine> ReadJobLines(ConfigFile& config);
