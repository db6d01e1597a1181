/*
 * Turns a configuration's text into Settings and ListingJobs. Two constexpr tables drive it, one
 * row for each header key and one for each option word, and the functions look up how to store,
 * test, explain and apply a value there instead of naming keys themselves. ReadConfiguration must
 * come first: it fills the settings with their keysGiven and keysUnusable bits and leaves the
 * first FILE= line in config.line. CurrentJob, NextLine and ReadJobLines go on from that line, and
 * DecodeJob turns such a line into a job without judging it. RefusalOfJob, IgnoredOptionsOf and
 * UnusedOptionsOf then weigh the decoded job against the tables, the first of them against the key
 * bits too.
 */
#include "run/configuration.h"

#include <string>

#include "run/refusals.h"
#include "support/path_facts.h"
#include "support/text_helpers.h"
#include "view/data_feeds.h"

namespace {

// Each HIDE= line adds a pattern, trimmed; one of blanks only adds none.
void AddHiddenArea(Settings& settings, std::string_view value, bool) {
  // Patterns add up over the lines, where the other keys' stores replace what an earlier line
  // gave. Reading one header twice into the same Settings would therefore list each pattern twice.
  Text pattern = Trim(value);
  if (!pattern.Empty()) settings.hiddenAreas.push_back(pattern);
}

// The cut is tested first because URL='s store checks the shortened text as well, so siteFault may
// then describe a fault that the whole address does not have.
std::string WhyUrlIsUnusable(const Settings& s) {
  if (s.siteCut) return "its line is longer than 255 characters and was cut";
  return std::string(WhyRefused(s.siteFault));
}

// Never the password itself: the run's message may be read by others.
std::string WhyPasswordIsUnusable(const Settings& s) {
  // A cut password is reported by that alone: the tests below would measure just the part that was
  // kept.
  if (s.passwordCut) {
    return "its line is longer than 255 characters and was cut";
  }
  // The view covers the whole stored value, NUL bytes included, so both the search and the size
  // see what follows a NUL.
  const std::string_view password = s.password.View();
  std::string why;
  if (password.find('\0') != std::string_view::npos) {
    why = "it holds a NUL byte, where a tosser would take the password to end";
  }
  // Both faults can hold at once and are then joined into one sentence: 12 characters with a NUL
  // among them give "it holds a NUL byte, ..., and has 12 characters, where ...".
  if (password.size() > kPacketPasswordSize) {
    why += (why.empty() ? "it has " : ", and has ") +
           std::to_string(password.size()) +
           " characters, where a packet's password has at most " +
           std::to_string(kPacketPasswordSize);
  }
  // Empty for a password without a fault. The conditions here mirror those of PASSWORD='s counts;
  // a rule added to one needs its words in the other, or the refusal would end in an empty reason.
  return why;
}

// In the order of HeaderKeyId. A cut name is harmless; a cut path would
// name another file, so the run refuses it.
constexpr HeaderKey kHeaderKeys[] = {
    {.id = HeaderKeyId::kSysop,
     .key = "SYSOP=",
     .required = true,
     .value = ValueKind::kName,
     .valueName = "name",
     .capacity = decltype(Settings::sysopName)::Capacity(),
     .help = "the operator; his own uploads are not thanked",
     .store = [](Settings& s, std::string_view v, bool) { s.sysopName = v; }},
    {.id = HeaderKeyId::kBoard,
     .key = "BBS=",
     .required = true,
     .value = ValueKind::kName,
     .valueName = "name",
     .capacity = decltype(Settings::boardName)::Capacity(),
     .help = "the board's name (required)",
     .store = [](Settings& s, std::string_view v, bool) { s.boardName = v; }},
    {.id = HeaderKeyId::kInput,
     .key = "INPUT=",
     .required = true,
     .value = ValueKind::kPath,
     .valueName = "path",
     .help = "the upload list to read",
     .store =
         [](Settings& s, std::string_view v, bool cut) {
           s.inputPath = v;
           s.inputPathCut = cut;
         }},
    {.id = HeaderKeyId::kHide,
     .key = "HIDE=",
     .value = ValueKind::kPattern,
     .valueName = "pattern",
     .repeats = true,
     .help = "optional, any number: areas kept out of listings\n(\"*\" any "
             "run, \"?\" one character, letters in either\ncase)",
     .store = AddHiddenArea},
    {.id = HeaderKeyId::kUrl,
     .key = "URL=",
     .value = ValueKind::kUrl,
     .valueName = "address",
     .help = "optional: the web address of the folder that\n/ATOM feeds are "
             "published in",
     .store =
         [](Settings& s, std::string_view v, bool cut) {
           // A cut address would name another place.
           WebAddressCheck check = CheckWebAddress(v, IpHost::kRefused);
           // All three fields are written for each URL= line, so a later line wholly replaces an
           // earlier one and no old fault stays behind.
           s.siteCut = cut;
           s.site = cut ? std::nullopt : std::move(check.address);
           s.siteFault = check.fault;
         },
     .counts = [](const Settings& s) { return s.site.has_value(); },
     .whyUnusable = WhyUrlIsUnusable},
    {.id = HeaderKeyId::kDownload,
     .key = "DOWNLOAD=",
     .value = ValueKind::kUrlPattern,
     .valueName = "address",
     .help = "optional: the web address of each file, with\n{area} and {file} "
             "for its area and name, that\nweb files link to",
     .store =
         [](Settings& s, std::string_view v, bool cut) {
           // A cut and a malformed address both end as no value. The row has no whyUnusable, so a
           // refusal that names DOWNLOAD= comes without a cause.
           s.download = cut ? std::nullopt : ParseDownloadAddress(v);
         },
     .counts = [](const Settings& s) { return s.download.has_value(); }},
    {.id = HeaderKeyId::kAddress,
     .key = "ADDRESS=",
     .value = ValueKind::kAddress,
     .valueName = "address",
     .help = "optional: the board's FidoNet address\n(zone:net/node or "
             "zone:net/node.point), for /PKT=",
     .store =
         [](Settings& s, std::string_view v, bool cut) {
           // Cut or malformed leaves no address, and the row gives no reason, so RefusalOfJob
           // treats such a line like a missing one: "/PKT= needs ADDRESS= in the configuration".
           s.address = cut ? std::nullopt : ParseFtnAddress(v);
         },
     .counts = [](const Settings& s) { return s.address.has_value(); }},
    {.id = HeaderKeyId::kUplink,
     .key = "UPLINK=",
     .value = ValueKind::kAddress,
     .valueName = "address",
     .help = "optional: where /PKT= packets are addressed\n(ADDRESS= when "
             "missing)",
     .store =
         [](Settings& s, std::string_view v, bool cut) {
           // A missing UPLINK= is allowed, but one that does not parse is not taken for missing:
           // through kPacketKeys it refuses the /PKT= job rather than letting the packet go to
           // another address than the one meant.
           s.uplink = cut ? std::nullopt : ParseFtnAddress(v);
         },
     .counts = [](const Settings& s) { return s.uplink.has_value(); }},
    {.id = HeaderKeyId::kPassword,
     .key = "PASSWORD=",
     .value = ValueKind::kSecret,
     .valueName = "password",
     .help = "optional: the packets' password (at most 8\ncharacters)",
     .store =
         [](Settings& s, std::string_view v, bool cut) {
           // Stored even when too long or holding a NUL, since counts and WhyPasswordIsUnusable
           // judge the stored value afterwards.
           s.password = v;
           s.passwordCut = cut;
         },
     .counts =
         [](const Settings& s) {
           // A tosser reads the password up to a NUL.
           return !s.passwordCut &&
                  s.password.View().size() <= kPacketPasswordSize &&
                  s.password.View().find('\0') == std::string_view::npos;
         },
     .whyUnusable = WhyPasswordIsUnusable},
    // Whole, so that a UTF-8 value is cut after it is made CP437, where
    // the packet's fields are measured.
    {.id = HeaderKeyId::kSubject,
     .key = "SUBJECT=",
     .value = ValueKind::kName,
     .valueName = "text",
     .help = "optional: the subject of /PKT= messages (\"New\nfiles on \" "
             "and the board's name when missing)",
     .store = [](Settings& s, std::string_view v, bool) { s.subject = v; }},
    {.id = HeaderKeyId::kOrigin,
     .key = "ORIGIN=",
     .value = ValueKind::kName,
     .valueName = "text",
     .help = "optional: the text of /PKT= messages' origin\nline (the "
             "board's name when missing)",
     .store = [](Settings& s, std::string_view v, bool) { s.origin = v; }},
    {.id = HeaderKeyId::kDates,
     .key = "DATES=",
     .value = ValueKind::kChoice,
     .valueName = "MDY|DMY",
     .help = "optional: the order of the upload list's\nnn-nn-nn dates for "
             "/JSON and /ATOM: MDY\n(month first, without it) or DMY",
     .store =
         [](Settings& s, std::string_view v, bool) {
           // An unknown word still leaves a valid order in dateOrder, but dateOrderKnown marks the
           // key unusable, and kDataKeys then refuses /JSON and /ATOM jobs instead of dating their
           // files by a guess.
           std::optional<DateOrder> order = DateOrderOf(v);
           s.dateOrderKnown = order.has_value();
           s.dateOrder = order.value_or(DateOrder::kMonthFirst);
         },
     .counts = [](const Settings& s) { return s.dateOrderKnown; },
     .whyUnusable =
         [](const Settings&) {
           return std::string("it is neither MDY nor DMY");
         }},
};
// Sizes the arrays of ReadHeader and sets how many bits of keysGiven and keysUnusable are in use,
// one for each row, so the rows may not outnumber the bits of those masks.
constexpr std::size_t kKeyCount = std::size(kHeaderKeys);

// The switches below name every value of their enum, so that a new key or
// word fails to build until it is named there, and then the tables'
// checks until it has its row.
constexpr bool IsHeaderKey(HeaderKeyId id) {
  // Without a default label on purpose: one would hide a new enumerator from the compiler's check.
  switch (id) {
    case HeaderKeyId::kSysop:
    case HeaderKeyId::kBoard:
    case HeaderKeyId::kInput:
    case HeaderKeyId::kHide:
    case HeaderKeyId::kUrl:
    case HeaderKeyId::kDownload:
    case HeaderKeyId::kAddress:
    case HeaderKeyId::kUplink:
    case HeaderKeyId::kPassword:
    case HeaderKeyId::kSubject:
    case HeaderKeyId::kOrigin:
    case HeaderKeyId::kDates:
      return true;
  }
  // Reached by a number that names no key. OneRowPerId hands this function to CountOf to learn how
  // many ids there are, so it must stay false past the last one.
  return false;
}

// Does for OptionId what IsHeaderKey does for HeaderKeyId, and has to be false for a number past
// the last option for the same reason.
constexpr bool IsOption(OptionId id) {
  switch (id) {
    case OptionId::kColour:
    case OptionId::kMessage:
    case OptionId::kAcknowledge:
    case OptionId::kTotals:
    case OptionId::kAll:
    case OptionId::kHead:
    case OptionId::kFoot:
    case OptionId::kHtml:
    case OptionId::kJson:
    case OptionId::kAtom:
    case OptionId::kPacket:
    case OptionId::kEntries:
    case OptionId::kNights:
    case OptionId::kAreas:
    case OptionId::kMax:
      return true;
  }
  return false;
}

// KeyOf, OptionOf and the keysGiven bits index the tables by their ids:
// one row for each id, in the enum's order.
template <typename Row, std::size_t N, typename Id>
constexpr bool OneRowPerId(const Row (&rows)[N], bool (*isId)(Id)) {
  // The count alone would miss two rows that changed places, and the ids alone would miss a row
  // lacking at the end. Were the HIDE= and URL= rows exchanged, the loop would stop at i = 3,
  // where it finds the id 4; unchecked, KeyOf(kHide) would hand out the URL= row.
  if (N != CountOf(isId)) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].id) != i) return false;
  }
  return true;
}
static_assert(OneRowPerId(kHeaderKeys, IsHeaderKey),
              "each header key needs its row, in the order of HeaderKeyId");

template <std::size_t N>
constexpr bool EveryKeyIsWhole(const HeaderKey (&keys)[N]) {
  // ReadHeader calls store without testing it and takes the value from right after the key, so
  // both must be there. The "=" at the end keeps a longer name from matching a shorter key. counts
  // and whyUnusable may be absent: without counts, any line with the key counts.
  for (const HeaderKey& key : keys) {
    if (key.key.size() < 2 || !key.key.ends_with('=') ||
        key.value == ValueKind::kNone || key.valueName.empty() ||
        key.help.empty() || !key.store) {
      return false;
    }
  }
  return true;
}
static_assert(EveryKeyIsWhole(kHeaderKeys),
              "each header key needs its key, value, help and store");

// An echomail packet carries the listing as plain text.
constexpr unsigned kPacketKeys = 1u << static_cast<int>(HeaderKeyId::kUplink) |
                                 1u << static_cast<int>(HeaderKeyId::kPassword);
// The web files link each file to its address.
constexpr unsigned kWebFileKeys = 1u
                                  << static_cast<int>(HeaderKeyId::kDownload);
// A job writes one file, in one format.
constexpr std::string_view kFormatGroup = "format";
// The data files read the dates in the upload list's order.
constexpr unsigned kDataKeys = 1u << static_cast<int>(HeaderKeyId::kDates);
// The data files have no style, header, footer or thanks section.
constexpr unsigned kDataFile = KindBit(JobKind::kDataFile);
// The feed alone looks back over earlier nights.
constexpr unsigned kAtomFeed = FormatBit(ListingFormat::kAtom);

// In the order of OptionId.
constexpr OptionWord kOptionWords[] = {
    {.id = OptionId::kColour,
     .word = "/COLOUR",
     .match = OptionMatch::kAnywhere,
     .switchesOn = "colour style",
     .help = "colour codes",
     .ignoredBy = kDataFile,
     .apply = [](ListingJob& j, std::string_view) { j.colour = true; },
     .isOn =
         [](const ListingJob& j) {
           // Asks StyleOf and not the colour flag, so the word is on just when colour is the style
           // the job ends up with; /MESS asks in the same way. The refusals and notes built on
           // IsOn then speak of the style in effect, not of each word in the line.
           return StyleOf(j) == ListingStyle::kColour;
         },
     .refusedBy = KindBit(JobKind::kPacket)},
    {.id = OptionId::kMessage,
     .word = "/MESS",
     .match = OptionMatch::kAnywhere,
     .switchesOn = "message style",
     .help = "short heading",
     .ignoredBy = kDataFile,
     .apply = [](ListingJob& j, std::string_view) { j.messageStyle = true; },
     .isOn =
         [](const ListingJob& j) {
           return StyleOf(j) == ListingStyle::kMessage;
         }},
    {.id = OptionId::kAcknowledge,
     .word = "/ACK",
     .match = OptionMatch::kAnywhere,
     .switchesOn = "thanks section",
     .help = "thanks section naming the uploaders",
     .ignoredBy = kDataFile,
     .apply = [](ListingJob& j, std::string_view) { j.acknowledge = true; },
     .isOn = [](const ListingJob& j) { return j.acknowledge; }},
    {.id = OptionId::kTotals,
     .word = "/TOTALS",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "totals",
     .help = "files and bytes per area and in all",
     .ignoredBy = kDataFile,
     .apply = [](ListingJob& j, std::string_view) { j.totals = true; },
     .isOn = [](const ListingJob& j) { return j.totals; }},
    {.id = OptionId::kAll,
     .word = "/ALL",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "hidden areas too",
     .help = "hidden areas too",
     .apply = [](ListingJob& j, std::string_view) { j.listHidden = true; },
     .isOn = [](const ListingJob& j) { return j.listHidden; }},
    {.id = OptionId::kHead,
     .word = "/HEAD=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kPath,
     .valueName = "path",
     .switchesOn = "header",
     .help = "the board's own lines after the banner",
     .ignoredBy = kDataFile,
     .apply = [](ListingJob& j, std::string_view path) { j.headerPath = path; },
     .isOn = [](const ListingJob& j) { return !j.headerPath.Empty(); },
     .valueOf = [](const ListingJob& j) { return &j.headerPath; },
     .unreadable = Refusal::kNoHeaderFile},
    {.id = OptionId::kFoot,
     .word = "/FOOT=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kPath,
     .valueName = "path",
     .switchesOn = "footer",
     .help = "the board's own lines before the credit line",
     .ignoredBy = kDataFile,
     .apply = [](ListingJob& j, std::string_view path) { j.footerPath = path; },
     .isOn = [](const ListingJob& j) { return !j.footerPath.Empty(); },
     .valueOf = [](const ListingJob& j) { return &j.footerPath; },
     .unreadable = Refusal::kNoFooterFile},
    {.id = OptionId::kHtml,
     .word = "/HTML",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "web page",
     .help = "the listing as a web page, as --html shows it",
     .format = ListingFormat::kHtml,
     .group = kFormatGroup,
     .usesKeys = kWebFileKeys},
    {.id = OptionId::kJson,
     .word = "/JSON",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "JSON document",
     .help = "the night's files as JSON data, written every night",
     .format = ListingFormat::kJson,
     .group = kFormatGroup,
     .usesKeys = kDataKeys | kWebFileKeys},
    {.id = OptionId::kAtom,
     .word = "/ATOM",
     .match = OptionMatch::kWholeWord,
     .switchesOn = "Atom feed",
     .help = "an Atom feed, written every night (needs URL=)",
     .format = ListingFormat::kAtom,
     .needsKey = HeaderKeyId::kUrl,
     .group = kFormatGroup,
     .usesKeys = kDataKeys | kWebFileKeys},
    {.id = OptionId::kPacket,
     .word = "/PKT=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kTag,
     .valueName = "tag",
     .switchesOn = "echomail packet for",
     .help = "a FidoNet packet announcing the files in the\necho tag, "
             "written into the folder that the path\nnames (needs ADDRESS=)",
     .format = ListingFormat::kPacket,
     .needsKey = HeaderKeyId::kAddress,
     .group = kFormatGroup,
     .apply = [](ListingJob& j, std::string_view tag) { j.echoTag = tag; },
     .valueOf = [](const ListingJob& j) { return &j.echoTag; },
     .usesKeys = kPacketKeys,
     .valueIsUsable = IsEchoTag,
     .valueForm = "a tag of 1 to 35 letters, digits and ._-!"},
    {.id = OptionId::kEntries,
     .word = "/ENTRIES=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kNumber,
     .valueName = "count",
     .switchesOn = "entries up to",
     .help = "with /ATOM: the most entries the feed holds\n(1 to 10000; "
             "1000 without it)",
     .usedBy = kAtomFeed,
     .apply = [](ListingJob& j, std::string_view n) { j.feedEntries = n; },
     .isOn = [](const ListingJob& j) { return !j.feedEntries.Empty(); },
     .valueOf = [](const ListingJob& j) { return &j.feedEntries; },
     .valueIsUsable = IsFeedEntryCount,
     .valueForm = "a whole number from 1 to 10000"},
    {.id = OptionId::kNights,
     .word = "/NIGHTS=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kNumber,
     .valueName = "count",
     .switchesOn = "nights up to",
     .help = "with /ATOM: how many nights back the feed\nreaches, tonight's "
             "among them (1 to 366; 14\nwithout it)",
     .usedBy = kAtomFeed,
     .apply = [](ListingJob& j, std::string_view n) { j.feedNights = n; },
     .isOn = [](const ListingJob& j) { return !j.feedNights.Empty(); },
     .valueOf = [](const ListingJob& j) { return &j.feedNights; },
     .valueIsUsable = IsFeedNightCount,
     .valueForm = "a whole number from 1 to 366"},
    {.id = OptionId::kAreas,
     .word = "/AREAS=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kPattern,
     .valueName = "patterns",
     .switchesOn = "areas",
     .help = "only the areas that match a pattern (HIDE='s\nform, \"?\" "
             "for a blank too) and none with\n\"!\" in front; several "
             "separated by commas",
     .apply = [](ListingJob& j, std::string_view p) { j.areaPatterns = p; },
     .isOn = [](const ListingJob& j) { return !j.areaPatterns.Empty(); },
     .valueOf = [](const ListingJob& j) { return &j.areaPatterns; },
     .valueIsUsable = IsAreaPatternList,
     .valueForm = "patterns separated by commas, none of them empty"},
    {.id = OptionId::kMax,
     .word = "/MAX=",
     .match = OptionMatch::kWholeWord,
     .value = ValueKind::kNumber,
     .valueName = "count",
     .switchesOn = "files per area up to",
     .help = "at most this many files per area (1 to 9999),\nthen a line "
             "that counts the area's others;\n/JSON and /ATOM ignore it",
     .ignoredBy = kDataFile,
     .apply = [](ListingJob& j, std::string_view n) { j.mostFiles = n; },
     .isOn = [](const ListingJob& j) { return !j.mostFiles.Empty(); },
     .valueOf = [](const ListingJob& j) { return &j.mostFiles; },
     .valueIsUsable = IsMostFilesCount,
     .valueForm = "a whole number from 1 to 9999"},
};
static_assert(kMostFilesPerArea == 9999,
              "the help and the form of /MAX= name it");
// The numbers stand in help and valueForm as plain text that nothing computes, so a changed limit
// stops the build here until the texts are changed with it.
static_assert(kMostFeedEntries == 10000 && kDefaultFeedEntries == 1000 &&
                  kMostFeedNights == 366 && kDefaultFeedNights == 14,
              "the help and the forms of /ENTRIES= and /NIGHTS= name these");
static_assert(OneRowPerId(kOptionWords, IsOption),
              "each option word needs its row, in the order of OptionId");

// What a row cannot do without: a word that takes a value ends in "=" and
// names it, and has it back; a format word has its format and the format
// group, any other word its switch and what it sets; a form comes with
// its name; the formats a word is used by are formats with a word, and
// no format word is.
template <std::size_t N>
constexpr bool EveryWordIsWhole(const OptionWord (&words)[N]) {
  // The other functions lean on these rules without testing them. WholeWordOptionOf and DecodeJob
  // split a word from its value by the length of the row's word, which works because "=" belongs
  // to it exactly when a value follows. The shift finds usedBy bits beyond the last format, which
  // no format word could ever match.
  for (const OptionWord& w : words) {
    const bool takesValue = w.value != ValueKind::kNone;
    if (!w.word.starts_with('/') || w.word.size() < 2 ||
        (w.match != OptionMatch::kAnywhere &&
         w.match != OptionMatch::kWholeWord) ||
        w.word.ends_with('=') != takesValue ||
        w.valueName.empty() == takesValue ||
        bool(w.valueOf) != takesValue || w.switchesOn.empty() ||
        w.help.empty() ||
        bool(w.valueIsUsable) != !w.valueForm.empty() ||
        (w.usedBy >> CountOf(IsFormat)) != 0 ||
        (w.usedBy & FormatBit(ListingFormat::kListing)) != 0 ||
        (w.format && w.usedBy != 0)) {
      return false;
    }
    // A format word must not bring an isOn, since IsOn answers for it from the job's formats and
    // would never call it; its apply is optional, and /PKT= uses one to keep its tag. Any other
    // word needs both, as IsOn calls isOn untested and a word without apply would change nothing.
    if (w.format ? bool(w.isOn) || w.group != kFormatGroup ||
                       *w.format == ListingFormat::kListing
                 : !w.isOn || !w.apply) {
      return false;
    }
  }
  return true;
}
static_assert(EveryWordIsWhole(kOptionWords),
              "an option row lacks what its word needs");

// Each format but the plain listing has its one word.
template <std::size_t N>
constexpr bool EveryFormatHasItsWord(const OptionWord (&words)[N]) {
  // A format without a word could not be asked for, and with two words for one format RefusalOfJob
  // would count both as on and refuse a line that gave just one of them.
  for (const FormatRow& row : kFormats) {
    int named = 0;
    for (const OptionWord& w : words) {
      if (w.format == row.format) ++named;
    }
    if (named != (row.format == ListingFormat::kListing ? 0 : 1)) return false;
  }
  return true;
}
static_assert(EveryFormatHasItsWord(kOptionWords),
              "each format of kFormats needs one word of its own");

// Why a line that would set key does not ("Sysop=Lars", " SYSOP=Lars"),
// for the cause of a missing key; empty for any other line.
std::string_view LookAlikeOf(std::string_view line, std::string_view key) {
  // A line that truly sets the key is no look-alike, though the tests below would take it for one:
  // its upper case equals the key as well.
  if (StartsWith(line, key)) return {};
  // Gives npos for an empty line or one of blanks alone, which the next test has to rule out
  // before substr. Blanks are spaces here, not tabs.
  const std::size_t blanks = line.find_first_not_of(' ');
  if (blanks != 0 && blanks != std::string_view::npos &&
      StartsWith(line.substr(blanks), key)) {
    return "after a blank; keys count only at the start of a line";
  }
  // The size test keeps a shorter line from being compared. "Sysop=Lars" matches, as its first six
  // characters become "SYSOP=". With a blank in front as well, " Sysop=Lars" fails both tests and
  // goes unexplained.
  if (line.size() >= key.size() &&
      UpperCase(line.substr(0, key.size())).View() == key) {
    return "in another case; keys count only in upper case";
  }
  return {};
}

struct LookAlike {
  std::size_t line = 0;
  std::string_view why;
};

// Keeps the earliest look-alike and leaves later ones aside. line is set only together with a
// reason, so the empty line that ReadHeader starts from, number 0, is never noted.
void NoteLookAlike(LookAlike& seen, std::string_view line, std::string_view key,
                   std::size_t number) {
  if (seen.line != 0) return;
  seen.why = LookAlikeOf(line, key);
  if (!seen.why.empty()) seen.line = number;
}

std::string LookAlikeText(const LookAlike& seen) {
  if (seen.line == 0) return "";
  return " (line " + std::to_string(seen.line) + " has it " +
         std::string(seen.why) + ")";
}

// Why the keys of a file with LF line ends may be missing: one CR made it
// a file of CR line ends, whose LFs end no line. Empty when that is not so.
std::string CrModeText(const TextReader& reader, bool lfInLine) {
  // Both signs are needed: a file that uses CR line ends throughout has no LF inside its lines,
  // and its missing keys have another cause.
  if (reader.lineEnd() != LineEnd::kCarriageReturn || !lfInLine) return "";
  // 0 means that the reader can name no line; the text then says "a line".
  const std::size_t line = reader.FirstCrLine();
  return "; it is read with CR line ends because " +
         (line == 0 ? std::string("a line") : "line " + std::to_string(line)) +
         " ends in CR, so its lines that end in LF alone run together";
}

// False when the file ends before a "FILE=" line or a key is missing; then
// cause says which, for the sysop who reads the run's standard error.
bool ReadHeader(Settings& settings, ConfigFile& config, std::string& cause) {
  // seen tells that the latest line of a key held a value that counts, present that the key had a
  // line at all. Present without seen makes the key unusable; neither makes it missing.
  bool seen[kKeyCount] = {};
  bool present[kKeyCount] = {};
  LookAlike lookAlikes[kKeyCount] = {};
  LookAlike jobLookAlike;
  std::size_t number = 0;
  // Stays true only if the loop ends at a FILE= line; it decides between the causes below.
  bool atJobs = true;
  bool lfInLine = false;
  // The loop looks at a line before it reads one, so a line left from earlier use would pass for
  // the file's first. The cleared line matches no key and is no look-alike.
  config.line.Clear();
  // Ends with the first FILE= line still in config.line, where CurrentJob expects it. Header keys
  // after that line are not stored.
  while (!StartsWith(config.line, kJobKey)) {
    // Remembered while the lines go by, since a line is gone once the next is read; CrModeText
    // needs it at the end.
    if (config.line.View().find('\n') != std::string_view::npos) {
      lfInLine = true;
    }
    // Goes through all keys even after a match, as each key keeps its own look-alike.
    for (std::size_t k = 0; k < kKeyCount; ++k) {
      const HeaderKey& key = kHeaderKeys[k];
      if (StartsWith(config.line, key.key)) {
        // store has to run before counts, which judges the stored value. LastLineCut speaks of the
        // line read last, which is the one in config.line.
        key.store(settings, config.line.View().substr(key.key.size()),
                  config.reader.LastLineCut());
        // Assigned and not merged, so the last line of a key decides: a good DATES= followed by a
        // bad one leaves the key unusable, and the other way round it counts.
        seen[k] = !key.counts || key.counts(settings);
        present[k] = true;
      } else {
        NoteLookAlike(lookAlikes[k], config.line, key.key, number);
      }
    }
    NoteLookAlike(jobLookAlike, config.line, kJobKey, number);
    // Testing before each read accepts a file whose last line is its
    // first FILE= line.
    if (!NextLine(config)) {
      atJobs = false;
      break;
    }
    ++number;
  }
  // The loop runs to its end even when a key is missing, so the bits are complete for each key.
  // Only the first missing required key gets into cause: without SYSOP= and INPUT=, the message
  // names SYSOP=. cause must be empty on entry, or no missing key would be named and the header
  // would fail.
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    if (seen[k]) settings.keysGiven |= 1u << k;
    if (present[k] && !seen[k]) settings.keysUnusable |= 1u << k;
    if (!kHeaderKeys[k].required || seen[k] || !cause.empty()) continue;
    const std::string key(kHeaderKeys[k].key);
    cause = settings.configPath + " has no " + key + " line";
    // A look-alike explains more than the place where the key was sought, so it comes first. A
    // file without any FILE= line gets neither addition, for there is no first one to speak of.
    if (lookAlikes[k].line != 0) {
      cause += LookAlikeText(lookAlikes[k]);
    } else if (atJobs) {
      // One after it would not be read.
      cause += " before its first " + std::string(kJobKey) + " line";
    }
  }
  // Reported only when no required key is missing; a missing key is named before the missing FILE=
  // line.
  if (cause.empty() && !atJobs) {
    cause = settings.configPath + " has no " + std::string(kJobKey) +
            " line after its keys" + LookAlikeText(jobLookAlike);
  }
  // Added to either cause, since lines that run together can hide a key as well as the first FILE=
  // line.
  if (!cause.empty()) cause += CrModeText(config.reader, lfInLine);
  return cause.empty();
}

bool TakesValue(const OptionWord& option) {
  return option.value != ValueKind::kNone;
}

}  // namespace

std::span<const HeaderKey> HeaderKeys() { return kHeaderKeys; }

const HeaderKey& KeyOf(HeaderKeyId id) {
  return kHeaderKeys[static_cast<int>(id)];
}

// Null when the line does not start with a key; blanks in front are not skipped.
const HeaderKey* HeaderKeyOf(std::string_view line) {
  for (const HeaderKey& key : kHeaderKeys) {
    if (StartsWith(line, key.key)) return &key;
  }
  return nullptr;
}

std::span<const OptionWord> OptionWords() { return kOptionWords; }

const OptionWord& OptionOf(OptionId id) {
  return kOptionWords[static_cast<int>(id)];
}

// Null for a word that is no option, and for a value word without its value: "/MAX=" alone is not
// taken, "/MAX=5" is. So a value word that DecodeJob applies has at least one character after the
// "=". A plain word must equal its row's word, letter case included, so "/TOTALSX" finds nothing.
const OptionWord* WholeWordOptionOf(std::string_view word) {
  for (const OptionWord& option : kOptionWords) {
    if (option.match != OptionMatch::kWholeWord) continue;
    if (TakesValue(option) ? word.size() > option.word.size() &&
                                 StartsWith(word, option.word)
                           : word == option.word) {
      return &option;
    }
  }
  return nullptr;
}

// Searches the text as a whole and needs no blanks round a word, so "/COLOUR/ACK" holds two
// options. They come back in the table's order, not the text's, and each at most once.
std::vector<const OptionWord*> AnywhereOptionsIn(std::string_view text) {
  std::vector<const OptionWord*> held;
  for (const OptionWord& option : kOptionWords) {
    if (option.match == OptionMatch::kAnywhere &&
        Position(option.word, text) != 0) {
      held.push_back(&option);
    }
  }
  return held;
}

// The words are views into jobLine, which has to outlive them. "FILE=A.TXT  /ALL /MAX=5" gives
// "/ALL" and "/MAX=5": the path ends at the first blank, and the second one yields an empty piece
// that is skipped.
std::vector<std::string_view> WordsAfterPath(std::string_view jobLine) {
  std::vector<std::string_view> words;
  std::size_t blank = jobLine.find(' ');
  if (blank == std::string_view::npos) return words;
  std::string_view rest = jobLine.substr(blank + 1);
  while (!rest.empty()) {
    std::size_t end = rest.find(' ');
    if (end != 0) words.push_back(rest.substr(0, end));
    // npos must be caught here: npos + 1 wraps round to 0, and rest would stay the same for ever
    // after the last word.
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
  return words;
}

// A format word has no isOn of its own, so the format has to be tested first.
bool IsOn(const OptionWord& option, const ListingJob& job) {
  return option.format ? AsksFor(job, *option.format) : option.isOn(job);
}

namespace {

// formats gathers a bit for each format word instead of keeping the last one, which is what lets
// RefusalOfJob notice two of them in one line. /PKT= takes both steps: it sets its format and
// stores its tag.
void Apply(const OptionWord& option, ListingJob& job, std::string_view value) {
  if (option.format) job.formats |= 1u << static_cast<int>(*option.format);
  if (option.apply) option.apply(job, value);
}

// The first format word of options that job asks for whose kind of job is
// one of kinds.
const OptionWord* FormatWordOfKinds(const ListingJob& job, unsigned kinds,
                                    std::span<const OptionWord> options) {
  for (const OptionWord& format : options) {
    if (format.format && (kinds & KindBit(KindOf(*format.format))) &&
        IsOn(format, job)) {
      return &format;
    }
  }
  // A job without a format word ends here whatever kinds holds, because the plain listing has no
  // row that could be named.
  return nullptr;
}

// "/ATOM cannot use URL= as given", and as its cause the rule the value
// broke, which the run's standard-error line and --check add.
RunFailure CannotUse(const OptionWord& option, const HeaderKey& key,
                     const Settings& settings) {
  RunFailure failure =
      Refuse(Refusal::kJobNotPossible, std::string(option.word) +
                                           " cannot use " +
                                           std::string(key.key) + " as given");
  // The rows of DOWNLOAD= and UPLINK= have no whyUnusable; their refusal goes out without a cause.
  if (!key.whyUnusable) return failure;
  return std::move(failure).Because(std::string(key.key) + " is refused: " +
                                    key.whyUnusable(settings));
}

}  // namespace

// Expects a line that starts with FILE=. Nothing is refused here: unknown words are passed over,
// and bad values are stored as given for RefusalOfJob to judge. When a value word is repeated the
// last one stays, so "/MAX=5 /MAX=9" leaves 9.
ListingJob DecodeJob(std::string_view jobLine) {
  ListingJob job;
  for (const OptionWord* option : AnywhereOptionsIn(jobLine)) {
    Apply(*option, job, {});
  }
  // The path runs from after the key to the first blank of the line.
  constexpr int first = static_cast<int>(kJobKey.size()) + 1;
  // Position and Part count characters from 1, and 0 means not found. In "FILE=A.TXT /ALL" first
  // is 6 and the blank is at 11, so count is 5 and the path "A.TXT". Without a blank, 255 takes
  // all the rest, as no line is longer.
  std::size_t blank = Position(" ", jobLine);
  int count = blank == 0 ? 255 : static_cast<int>(blank) - first;
  job.outputPath = Part(jobLine, first, count);
  for (std::string_view word : WordsAfterPath(jobLine)) {
    if (const OptionWord* option = WholeWordOptionOf(word)) {
      Apply(*option, job, word.substr(option->word.size()));
    }
  }
  return job;
}

// Gives the first refusal found, or nothing when the job may run, so the order of the loops
// decides what the sysop reads: needed keys, then keys and values that cannot be used, then words
// that exclude each other. settings must come from a header already read, since the key bits are
// set there.
std::optional<RunFailure> RefusalOfJob(const ListingJob& job,
                                       const Settings& settings,
                                       std::span<const OptionWord> options) {
  for (const OptionWord& option : options) {
    if (!option.needsKey || !IsOn(option, job)) continue;
    const unsigned bit = 1u << static_cast<int>(*option.needsKey);
    // A needed key is in one of three states: it counts, it was given with a value its row can
    // explain, or it is reported as missing.
    if (settings.keysGiven & bit) continue;
    const HeaderKey& key = KeyOf(*option.needsKey);
    // A key that can say why its value does not count is not missing.
    if ((settings.keysUnusable & bit) && key.whyUnusable) {
      return CannotUse(option, key, settings);
    }
    return Refuse(Refusal::kJobNotPossible,
                  std::string(option.word) + " needs " + std::string(key.key) +
                      " in the configuration");
  }
  for (const OptionWord& option : options) {
    if (!IsOn(option, job)) continue;
    // Only the unusable bits matter here, because these keys are optional: without DATES= a /JSON
    // job runs, but with "DATES=YMD" it is refused, the cause being "DATES= is refused: it is
    // neither MDY nor DMY".
    const unsigned unusable = option.usesKeys & settings.keysUnusable;
    // Names the first such key in table order: with UPLINK= and PASSWORD= both unusable, a /PKT=
    // job is refused for UPLINK=.
    for (const HeaderKey& key : HeaderKeys()) {
      if (!(unusable & (1u << static_cast<int>(key.id)))) continue;
      return CannotUse(option, key, settings);
    }
    // Words that are not on were skipped above, so the empty value of an absent /MAX= is not
    // judged. "/MAX=0" is on and gives "/MAX= needs a whole number from 1 to 9999".
    if (option.valueIsUsable && !option.valueIsUsable(option.valueOf(job)->View())) {
      return Refuse(Refusal::kJobNotPossible,
                    std::string(option.word) + " needs " +
                        std::string(option.valueForm));
    }
  }
  for (const OptionWord& option : options) {
    // refusedBy holds kinds of job, not formats. /COLOUR in a /PKT= job gives "/PKT= cannot carry
    // /COLOUR".
    if (option.refusedBy == 0 || !IsOn(option, job)) continue;
    if (const OptionWord* format =
            FormatWordOfKinds(job, option.refusedBy, options)) {
      return Refuse(Refusal::kJobNotPossible,
                    std::string(format->word) + " cannot carry " +
                        std::string(option.word));
    }
  }
  // Counts how many words of the option's group are on, while the message lists the whole group:
  // "/HTML /JSON" gives "Only one of /HTML, /JSON, /ATOM, /PKT= in a FILE= line".
  for (const OptionWord& option : options) {
    if (option.group.empty() || !IsOn(option, job)) continue;
    std::string words;
    int on = 0;
    for (const OptionWord& member : options) {
      if (member.group != option.group) continue;
      words += (words.empty() ? "" : ", ") + std::string(member.word);
      if (IsOn(member, job)) ++on;
    }
    if (on > 1) {
      return Refuse(Refusal::kJobNotPossible,
                    "Only one of " + words + " in a " +
                        std::string(kJobKey) + " line");
    }
  }
  return std::nullopt;
}

// Pairs each option that has no effect with the format word that ignores it, as /TOTALS with
// /JSON. Such a job still runs, unlike one caught by refusedBy. The pointers lead into options, so
// its rows must outlive the result.
std::vector<std::pair<const OptionWord*, const OptionWord*>> IgnoredOptionsOf(
    const ListingJob& job, std::span<const OptionWord> options) {
  std::vector<std::pair<const OptionWord*, const OptionWord*>> ignored;
  for (const OptionWord& option : options) {
    if (option.ignoredBy == 0 || !IsOn(option, job)) continue;
    if (const OptionWord* format =
            FormatWordOfKinds(job, option.ignoredBy, options)) {
      ignored.emplace_back(&option, format);
    }
  }
  return ignored;
}

// Pairs each option that the job's format has no use for with a format word that would use it:
// /ENTRIES=50 beside /HTML gives /ENTRIES= and /ATOM. usedBy holds bits of formats, where
// ignoredBy holds bits of kinds, so the two masks must not be mixed.
std::vector<std::pair<const OptionWord*, const OptionWord*>> UnusedOptionsOf(
    const ListingJob& job, std::span<const OptionWord> options) {
  std::vector<std::pair<const OptionWord*, const OptionWord*>> unused;
  for (const OptionWord& option : options) {
    if (option.usedBy == 0 || (option.usedBy & FormatBit(FormatOf(job))) ||
        !IsOn(option, job)) {
      continue;
    }
    for (const OptionWord& format : options) {
      if (format.format && (option.usedBy & FormatBit(*format.format))) {
        unused.emplace_back(&option, &format);
        // One format word is enough for each option; without the break, an option used by several
        // formats would be reported several times.
        break;
      }
    }
  }
  return unused;
}

JobSelection SelectionOf(const ListingJob& job, const Settings& settings) {
  // /ALL works by handing over an empty list of hidden areas; the patterns in settings stay as
  // they are for the other jobs.
  const std::span<const Text> hidden =
      job.listHidden ? std::span<const Text>() : settings.hiddenAreas;
  const OptionWord& most = OptionOf(OptionId::kMax);
  // Whether the job's kind ignores /MAX= is read from the option's row, so the limit and the notes
  // of IgnoredOptionsOf cannot disagree. 0 stands for no limit, and a count that does not parse
  // ends as 0 too; RefusalOfJob is where such a job is turned down.
  const bool capped = IsOn(most, job) && !(most.ignoredBy & KindBit(KindOf(job)));
  return JobSelection(
      hidden, AreaChoicesOf(job.areaPatterns.View()),
      capped ? MostFilesOf(job.mostFiles.View()).value_or(0) : 0);
}

// Builds the whole selection again for each call, splitting /AREAS= anew; for many files of one
// job, keep the result of SelectionOf and ask that.
bool JobListsFile(const ListingJob& job, const Settings& settings,
                  std::string_view areaName, std::uint64_t position) {
  return SelectionOf(job, settings).ListsFile(areaName, position);
}

// settings.configPath must be set beforehand. On success config.line holds the first FILE= line,
// ready for CurrentJob or ReadJobLines. After a bad header, settings already holds the values that
// were read before the failure.
std::optional<RunFailure> ReadConfiguration(Settings& settings,
                                            ConfigFile& config) {
  // A terminal or /dev/zero would be read for ever.
  if (OpenResult opened = config.reader.Open(settings.configPath,
                                             FileKinds::kNoCharacterDevice);
      !opened.opened()) {
    return Refuse(Refusal::kNoConfiguration, settings.configPath)
        .Because("cannot open the configuration file " + settings.configPath +
                 ": " + WhyNotOpened(opened));
  }
  std::string cause;
  if (!ReadHeader(settings, config, cause)) {
    return Refuse(Refusal::kBadConfiguration).Because(cause);
  }
  return std::nullopt;
}

// Nothing for a line that is no FILE= line, so a caller can try each line in turn. Call it before
// the next read: the cut flag belongs to the line the reader gave last.
std::optional<JobLine> CurrentJob(const ConfigFile& config) {
  if (!StartsWith(config.line, kJobKey)) return std::nullopt;
  return JobLine{DecodeJob(config.line), config.reader.LastLineCut()};
}

// On false config.line keeps the last line, so a caller that went on would handle that line a
// second time.
bool NextLine(ConfigFile& config) {
  if (config.reader.AtEnd()) return false;
  config.reader.ReadLine(config.line);
  return true;
}

// Leaves out each page that could not be written as meant: one whose line was cut, or one that
// RefusalOfJob turns down, such as "/HTML /JSON".
std::vector<ListingJob> WebPageJobsIn(std::span<const JobLine> jobs,
                                      const Settings& settings) {
  std::vector<ListingJob> pages;
  for (const JobLine& line : jobs) {
    if (!line.cut && AsksFor(line.job, ListingFormat::kHtml) &&
        !RefusalOfJob(line.job, settings)) {
      pages.push_back(line.job);
    }
  }
  return pages;
}

// Works on a Settings and a ConfigFile of its own, so the caller's place in the file does not move
// and its HIDE= patterns are not added a second time. Any failure just gives no pages.
std::vector<ListingJob> WebPageJobsOf(const Settings& settings) {
  Settings header;
  header.configPath = settings.configPath;
  ConfigFile config;
  // Read again from its start: a pipe would not be there twice.
  if (!config.reader.Open(settings.configPath, FileKinds::kRegularOnly)
           .opened()) {
    return {};
  }
  std::string cause;
  if (!ReadHeader(header, config, cause)) return {};
  // ReadHeader has left the first FILE= line in config.line, where ReadJobLines starts. The jobs
  // are judged by the caller's settings; the header read here serves only to get past the keys.
  return WebPageJobsIn(ReadJobLines(config), settings);
}

// Null when no page qualifies. Otherwise the result points into pages and is valid no longer than
// that array.
const ListingJob* PageOfFeed(const ListingJob& feed,
                             std::span<const ListingJob> pages) {
  // One folder however the paths spell it, as the page finds its feeds.
  const FileIdentity folder =
      IdentityOfPath(DirectoryOf(feed.outputPath.View()));
  // The better the page fits, the lower: the same /ALL before a public
  // page of an /ALL feed; then the same /AREAS=, every area, other areas.
  const ListingJob* page = nullptr;
  // One more than the worst fit possible, 3 + 2 = 5, so the first page that passes the tests below
  // is always taken.
  int fit = 6;
  for (const ListingJob& candidate : pages) {
    if (!SameFile(folder,
                  IdentityOfPath(DirectoryOf(candidate.outputPath.View())))) {
      continue;
    }
    // A public feed never leads its readers to the hidden areas.
    if (candidate.listHidden && !feed.listHidden) continue;
    const std::string_view areas = candidate.areaPatterns.View();
    // The 3 outweighs any difference in areas. For an /ALL feed with /AREAS=A*, an /ALL page with
    // other areas scores 2 and wins over a public page with the same /AREAS=, which scores 3. The
    // patterns are compared as text, so "A*,B*" and "B*,A*" count as different.
    const int candidateFit =
        (candidate.listHidden != feed.listHidden ? 3 : 0) +
        (areas == feed.areaPatterns.View() ? 0 : areas.empty() ? 1 : 2);
    // Strictly less, so of two pages that fit equally well the earlier in pages stays.
    if (candidateFit < fit) {
      page = &candidate;
      fit = candidateFit;
    }
  }
  return page;
}

// Starts with the line already in config.line, where the header's reading stopped; reading first
// would lose the first job. Lines that are no FILE= lines are passed over, and the reader is at
// its end afterwards.
std::vector<JobLine> ReadJobLines(ConfigFile& config) {
  std::vector<JobLine> jobs;
  do {
    if (std::optional<JobLine> job = CurrentJob(config)) {
      jobs.push_back(std::move(*job));
    }
  } while (NextLine(config));
  return jobs;
}
