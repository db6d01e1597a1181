// The board's web site's data: a JSON document of the night's files for
// its scripts, and an Atom feed of the recent nights' files for its
// callers' feed readers. Both leave as UTF-8 through the CP437 table
// (a BBS= or SYSOP= written in UTF-8 as its own), with the board's colour
// codes removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "listing/listing_body.h"
#include "listing/totals.h"
#include "listing/upload_date.h"
#include "support/text_file.h"
#include "support/utc_time.h"
#include "view/listing_view.h"
#include "view/web_address.h"
#include "view/web_anchors.h"

class PageAnchorsByKey;

// What the formats say of the board beside its files.
struct FeedContext {
  std::string_view boardName;
  std::string_view sysopName;
  UtcSeconds now = 0;              // the run's time
  const WebAddress* site = nullptr;  // Atom only
  std::string_view listingPath;    // Atom's own address ends with its name
  // DOWNLOAD=: each file's own address; null without it.
  const DownloadAddress* download = nullptr;
  // The board's page that a feed links to: the address of the /HTML job
  // writing into its folder; empty when there is none.
  std::string_view pageAddress;
  // That page's anchors of tonight's files; null without a page.
  const PageAnchorsByKey* pageAnchors = nullptr;
  DateOrder dates = DateOrder::kMonthFirst;  // DATES=
};

// Appends text, CP437 with colour codes, as UTF-8 without the codes, each
// character escaped as escape says.
enum class Escape { kJson, kXml };
void AppendFieldText(std::string& out, std::string_view text, Escape escape,
                     std::vector<ListingRun>& runs);

// The address that DOWNLOAD= gives a file of the area, both names as the
// listing has them (CP437 with colour codes), as the web files write it.
std::string ListedFileAddress(const DownloadAddress& download,
                              std::string_view area, std::string_view fileName);

// Appends a header key's value (BBS=, SYSOP=) as AppendFieldText does,
// but for one that is UTF-8 with a byte above 0x7F: its bytes from 0x80
// up are kept as they are, the others go through the CP437 table.
void AppendHeaderText(std::string& out, std::string_view text, Escape escape,
                      std::vector<ListingRun>& runs);

// Appends one character as UTF-8, escaped as escape says: for JSON '"',
// '\\' and every one below U+0020 (as \u00XX, which CP437 text never
// needs), for XML '&', '<', '>' and '"'.
void AppendEscaped(std::string& out, char32_t c, Escape escape);

// The JSON document, written as the walk goes.
class JsonListing : public EntrySink {
 public:
  JsonListing(TextWriter& out, const FeedContext& context);
  void Area(std::string_view name) override;
  void File(const ListedFile& file) override;
  // Ends the last area and the document.
  void Finish();

 private:
  void EndArea();
  void Put(std::string_view text);

  // Room for one file's object, whatever its fields hold.
  static constexpr std::size_t kEntryRoom = kWriterSlack;

  TextWriter& out_;
  std::vector<ListingRun> runs_;
  const DownloadAddress* download_;
  std::string areaName_;  // CP437 without codes, for its files' addresses
  DateOrder dates_;
  bool inArea_ = false;
  bool anyArea_ = false;
  AreaTotals area_ = {};
  ListingTotals totals_ = {};
};

// The board's page's anchors by the keys that a feed gives its files.
// Walked over the page's own job, it hands out each area's and file's
// anchor as the page does and keeps each file's.
class PageAnchorsByKey : public EntrySink {
 public:
  void Area(std::string_view name) override;
  void File(const ListedFile& file) override;
  // The anchor of the file that a feed keys so, when tonight's page lists
  // it; null otherwise.
  const std::string* AnchorOf(const std::string& key) const;

 private:
  WebAnchors anchors_;
  std::string areaEncoded_;
  std::unordered_map<std::string, int> repeats_;
  std::unordered_map<std::string, std::string> anchorsByKey_;
  std::vector<ListingRun> runs_;
};

// How much of the past an Atom feed keeps: at most this many entries
// (/ENTRIES=), of at most this many nights (/NIGHTS=). The defaults keep a
// feed near 0.4 MB; the most a feed can hold stays under the 5 MB that
// feed readers take at the least.
inline constexpr std::size_t kDefaultFeedEntries = 1000;
inline constexpr std::size_t kMostFeedEntries = 10000;
inline constexpr std::size_t kDefaultFeedNights = 14;
inline constexpr std::size_t kMostFeedNights = 366;

// text as a whole number from 1 to most, in plain digits; none otherwise.
std::optional<std::size_t> FeedCountOf(std::string_view text, std::size_t most);
bool IsFeedEntryCount(std::string_view text);
bool IsFeedNightCount(std::string_view text);

// The feed's window over the nights.
struct FeedWindow {
  std::size_t entries = kDefaultFeedEntries;
  std::size_t nights = kDefaultFeedNights;
  std::int64_t tonight = 0;  // this night's number, a local calendar day
};

// What a feed keeps from one night to the next: its entries, newest
// first, each as a list of fields of the feed's own, and when they last
// changed (0 when it was never written).
struct FeedPast {
  UtcSeconds updated = 0;
  std::vector<std::vector<std::string>> entries;
};

// The Atom feed: tonight's newest files and the earlier nights' entries
// that its window still holds. The walk hands it tonight's files, of
// which it keeps the newest the window has room for; Finish writes the
// whole feed.
class AtomFeed : public EntrySink {
 public:
  AtomFeed(const FeedContext& context, const FeedWindow& window,
           const FeedPast& past);
  void Area(std::string_view name) override;
  void File(const ListedFile& file) override;
  // Writes the feed to out; returns what the next night needs of it.
  FeedPast Finish(TextWriter& out);

  // An entry as the feed keeps it: its fields CP437 without colour codes,
  // trimmed, as the feed writes them.
  struct Entry {
    std::string key;  // date (or "undated"), area and name, and a repeat's
                      // number: what tells it from the night's other files
    std::string id;   // the id's own part
    UtcSeconds published = 0;
    UtcSeconds updated = 0;
    std::int64_t lastNight = 0;  // the last night that listed it
    std::int64_t day = 0;        // its upload date's day, else its last night's
    std::uint64_t place = 0;     // where that night's list had it
    std::string area, name, size, description, uploader;
    bool credited = false;
    std::int64_t bytes = -1;  // the size field's number; -1 when not kept
  };

 private:
  void MarkListed(const std::string& base);
  void WriteEntry(std::string& text, const Entry& entry) const;
  void AppendEntryLinks(std::string& text, const Entry& entry) const;
  const std::string* AnchorOnThePage(const Entry& entry) const;

  const FeedContext& context_;
  FeedWindow window_;
  std::vector<Entry> earlier_;
  UtcSeconds earlierUpdated_ = 0;
  // The earlier entries by their keys, the number of tonight's files of
  // each of their keys' first three parts, and which of them tonight's
  // list still holds.
  std::unordered_map<std::string, std::size_t> earlierByKey_;
  std::unordered_map<std::string, int> listedBases_;
  std::unordered_set<std::string> earlierNames_;  // their keys' last parts
  std::vector<bool> listed_;
  // Tonight's newest files, and their places in it as a heap, the oldest
  // in front.
  std::vector<Entry> newest_;
  std::vector<std::uint32_t> heap_;
  std::uint64_t place_ = 0;
  std::string area_;         // the area's name, CP437 without codes
  std::string areaEncoded_;  // as UTF-8, percent-encoded for the id
  std::vector<ListingRun> runs_;
  std::string base_, nameEncoded_, scratch_;  // a file's key, reused
};
