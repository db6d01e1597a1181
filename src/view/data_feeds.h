// The night's files for the board's web site: a JSON document for its
// scripts and an Atom feed for its callers' feed readers. Both leave as
// UTF-8 through the CP437 table, with the board's colour codes removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "listing/listing_body.h"
#include "listing/totals.h"
#include "listing/upload_date.h"
#include "support/text_file.h"
#include "support/utc_time.h"
#include "view/listing_view.h"
#include "view/web_address.h"

// What the formats say of the board beside its files.
struct FeedContext {
  std::string_view boardName;
  std::string_view sysopName;
  UtcSeconds now = 0;              // the run's time
  const WebAddress* site = nullptr;  // Atom only
  std::string_view listingPath;    // Atom's own address ends with its name
};

// Appends text, CP437 with colour codes, as UTF-8 without the codes, each
// character escaped as escape says.
enum class Escape { kJson, kXml };
void AppendFieldText(std::string& out, std::string_view text, Escape escape,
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
  void Flush();

  // Room for one file's object, whatever its fields hold.
  static constexpr std::size_t kEntryRoom = 4096;

  TextWriter& out_;
  std::vector<char> buffer_;  // what is not yet handed to the writer
  std::size_t used_ = 0;
  std::vector<ListingRun> runs_;
  bool inArea_ = false;
  bool anyArea_ = false;
  AreaTotals area_ = {};
  ListingTotals totals_ = {};
};

// The newest time among the entries of a feed, found by a walk before the
// feed's: the feed names it before its first entry.
class NewestEntryTime : public EntrySink {
 public:
  explicit NewestEntryTime(UtcSeconds now) : now_(now) {}
  void Area(std::string_view) override {}
  void File(const ListedFile& file) override;
  // The run's time when no file was listed.
  UtcSeconds Newest() const { return any_ ? newest_ : now_; }

 private:
  UtcSeconds now_;
  UtcSeconds newest_ = 0;
  bool any_ = false;
};

// The Atom feed, written as the walk goes.
class AtomFeed : public EntrySink {
 public:
  // updated: NewestEntryTime's result over the same walk.
  AtomFeed(TextWriter& out, const FeedContext& context, UtcSeconds updated);
  void Area(std::string_view name) override;
  void File(const ListedFile& file) override;
  void Finish();

 private:
  TextWriter& out_;
  const FeedContext& context_;
  std::string text_;
  std::string area_;         // the area's name, UTF-8 without codes
  std::string areaEscaped_;  // the same, escaped for XML
  std::string areaEncoded_;  // the same, percent-encoded for the id
  std::vector<ListingRun> runs_;
  // How often each date, area and name was seen, so that a repeat gets an
  // id of its own that stays the same night after night.
  std::unordered_map<std::string, int> seen_;
};
