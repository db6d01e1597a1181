#include "view/data_feeds.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>

#include "listing/board_codes.h"
#include "listing/size_abbreviation.h"
#include "support/cp437.h"
#include "support/text_helpers.h"

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

UtcSeconds MidnightOf(const UploadDate& date) {
  using namespace std::chrono;
  sys_days day{year{date.year} / month{static_cast<unsigned>(date.month)} /
               static_cast<unsigned>(date.day)};
  return duration_cast<seconds>(day.time_since_epoch()).count();
}

// What each CP437 byte becomes in a format, worked out once: this runs
// for every byte of every field of a list of a million files.
const Cp437Table& TableOf(Escape escape) {
  static const Cp437Table json([](std::string& made, unsigned char b) {
    AppendEscaped(made, Cp437ToUnicode(b), Escape::kJson);
  });
  static const Cp437Table xml([](std::string& made, unsigned char b) {
    AppendEscaped(made, Cp437ToUnicode(b), Escape::kXml);
  });
  return escape == Escape::kJson ? json : xml;
}

constexpr std::size_t kMostBytesPerByte = Cp437Table::kMostBytes;

void AppendCp437(std::string& out, std::string_view text, Escape escape) {
  TableOf(escape).Append(out, text);
}

// The text without its colour codes and then trimmed, still CP437.
std::string_view WithoutCodes(std::string_view text, std::string& scratch,
                              std::vector<ListingRun>& runs) {
  text = TrimmedView(text);
  if (text.find(board_code::kMark) == std::string_view::npos) return text;
  SplitListingLine(text, kStartAttribute, runs);
  scratch.clear();
  for (const ListingRun& run : runs) scratch.append(run.text);
  return TrimmedView(scratch);
}

// The percent-encoding of CP437 text's UTF-8 form, in one step: a file's
// name, for its key, which every file of the list makes.
void AppendCp437PercentEncoded(std::string& out, std::string_view cp437) {
  static const Cp437Table kPercent([](std::string& made, unsigned char b) {
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(b));
    AppendPercentEncoded(made, utf8);
  });
  kPercent.Append(out, cp437);
}

// UTF-8 of CP437 text, unescaped, for a URI or a key.
std::string PlainUtf8(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(out, cp437);
  return out;
}

void AppendNumber(std::string& out, std::uint64_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

void AppendFieldText(std::string& out, std::string_view text, Escape escape,
                     std::vector<ListingRun>& runs) {
  text = TrimmedView(text);
  if (text.find(board_code::kMark) == std::string_view::npos) {
    AppendCp437(out, text, escape);
    return;
  }
  std::string scratch;
  AppendCp437(out, WithoutCodes(text, scratch, runs), escape);
}

std::string ListedFileAddress(const DownloadAddress& download,
                              std::string_view area,
                              std::string_view fileName) {
  std::vector<ListingRun> runs;
  std::string areaScratch, nameScratch;
  std::string address;
  AppendFileAddress(address, download, WithoutCodes(area, areaScratch, runs),
                    WithoutCodes(fileName, nameScratch, runs));
  return address;
}

void AppendHeaderText(std::string& out, std::string_view text, Escape escape,
                      std::vector<ListingRun>& runs) {
  std::string scratch;
  text = WithoutCodes(text, scratch, runs);
  if (!LooksLikeUtf8(text)) {
    AppendCp437(out, text, escape);
    return;
  }
  // Its sequences are whole, so no byte of one is escaped or split.
  const Cp437Table& table = TableOf(escape);
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += c;
    } else {
      out += table.Of(static_cast<unsigned char>(c));
    }
  }
}

void AppendEscaped(std::string& out, char32_t c, Escape escape) {
  if (escape == Escape::kJson) {
    if (c == '"' || c == '\\') {
      out += '\\';
    } else if (c < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      return;
    }
  } else {
    switch (c) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      // The quote is escaped as well because the same text also goes into attributes such as href
      // and term.
      case '"': out += "&quot;"; return;
      default: break;
    }
  }
  AppendUtf8(out, c);
}

// ---------------------------------------------------------------------------

JsonListing::JsonListing(TextWriter& out, const FeedContext& context)
    : out_(out), download_(context.download), dates_(context.dates) {
  std::string head = "{\n  \"board\": \"";
  AppendHeaderText(head, context.boardName, Escape::kJson, runs_);
  head += "\",\n  \"sysop\": \"";
  AppendHeaderText(head, context.sysopName, Escape::kJson, runs_);
  head += "\",\n  \"generated\": \"" + Rfc3339(context.now) +
          "\",\n  \"areas\": [";
  Put(head);
}

void JsonListing::Put(std::string_view text) { out_.Write(text); }

void JsonListing::EndArea() {
  if (!inArea_) return;
  std::string text = area_.files == 0 ? "]" : "\n      ]";
  text += ",\n      \"totals\": {\n        \"files\": ";
  AppendNumber(text, area_.files);
  text += ",\n        \"bytes\": ";
  AppendNumber(text, area_.bytes);
  text += "\n      }\n    }";
  Put(text);
  // The area is added to the listing's totals before it is reset; File then sees zero files again
  // and starts the next list without a comma.
  AddArea(totals_, area_);
  area_ = {};
  inArea_ = false;
}

void JsonListing::Area(std::string_view name) {
  EndArea();
  std::string text =
      anyArea_ ? ",\n    {\n      \"name\": \"" : "\n    {\n      \"name\": \"";
  AppendFieldText(text, name, Escape::kJson, runs_);
  text += "\",\n      \"files\": [";
  Put(text);
  if (download_) {
    std::string scratch;
    areaName_ = std::string(WithoutCodes(name, scratch, runs_));
  }
  inArea_ = true;
  anyArea_ = true;
}

namespace {

// True when none of the eight bytes of w needs more than a copy: each is
// printable ASCII and neither '"' nor '\\'.
bool PlainJsonWord(std::uint64_t w) {
  // Tests eight bytes at once. Taking n from each byte sets its high bit when the byte was below
  // n, and & ~x drops bytes that had the bit already. A byte equal to b becomes 0 after the XOR
  // and so is below 1: for a quote, 0x22 ^ 0x22 = 0, and 0 - 1 = 0xFF. A borrow can mark a higher
  // byte wrongly, but only above a real hit, so the test against zero stays exact.
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = kOnes * 0x80;
  auto hasByteBelow = [](std::uint64_t x, std::uint64_t n) {
    return (x - kOnes * n) & ~x & kHighs;
  };
  auto hasByte = [&](std::uint64_t x, std::uint64_t b) {
    return hasByteBelow(x ^ (kOnes * b), 1);
  };
  return ((w & kHighs) | hasByteBelow(w, 0x20) | hasByte(w, 0x7F) |
          hasByte(w, '"') | hasByte(w, '\\')) == 0;
}

// Pieces of a file's object, put one after another into the buffer.
struct ObjectBuilder {
  char* at;
  std::vector<ListingRun>& runs;
  const Cp437Table& table = TableOf(Escape::kJson);
  void Put(std::string_view literal) {
    std::memcpy(at, literal.data(), literal.size());
    at += literal.size();
  }
  // A field at most kMostFieldBytes long, trimmed and without codes;
  // plain ASCII goes eight bytes at a time.
  void PutField(std::string_view field) {
    field = TrimmedView(field);
    std::string scratch;
    if (field.find(board_code::kMark) != std::string_view::npos) {
      field = WithoutCodes(field, scratch, runs);
    }
    std::size_t i = 0;
    for (; i + 8 <= field.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, field.data() + i, 8);
      if (!PlainJsonWord(w)) break;
      std::memcpy(at, &w, 8);
      at += 8;
    }
    at = table.Put(at, field.substr(i));
  }
  void PutNumber(std::uint64_t n) { at = std::to_chars(at, at + 24, n).ptr; }
  void PutDate(const UploadDate& date) {
    auto put = [this](int value, int digits) {
      for (int i = digits - 1; i >= 0; --i, value /= 10) {
        at[i] = static_cast<char>('0' + value % 10);
      }
      at += digits;
    };
    put(date.year, 4);
    *at++ = '-';
    put(date.month, 2);
    *at++ = '-';
    put(date.day, 2);
  }
};

// The fields of a file are at most 60 bytes (the joined description).
constexpr std::size_t kMostFieldBytes = 60;

// The file's "url" member, before the rest: its address holds no
// character that JSON escapes.
std::string UrlMember(const DownloadAddress& download, std::string_view area,
                      std::string_view fileName,
                      std::vector<ListingRun>& runs) {
  std::string scratch;
  std::string text = "\",\n          \"url\": \"";
  AppendFileAddress(text, download, area,
                    WithoutCodes(fileName, scratch, runs));
  return text;
}

}  // namespace

void JsonListing::File(const ListedFile& file) {
  using namespace std::literals;
  static_assert(kEntryRoom >= 512 + 4 * kMostFieldBytes * kMostBytesPerByte);
  // The object is made right in the writer's buffer.
  char* start = out_.Room();
  ObjectBuilder object{start, runs_};
  object.Put(area_.files == 0 ? "\n        {\n          \"name\": \""sv
                              : ",\n        {\n          \"name\": \""sv);
  CountFile(area_, file.bytes);
  object.PutField(file.fileName);
  if (download_) {
    // An address may be longer than the room: it goes on its own.
    out_.Commit(static_cast<std::size_t>(object.at - start));
    out_.Write(UrlMember(*download_, areaName_, file.fileName, runs_));
    start = object.at = out_.Room();
  }
  object.Put("\",\n          \"bytes\": "sv);
  object.PutNumber(static_cast<std::uint64_t>(std::max(file.bytes, 0)));
  object.Put(",\n          \"size\": \""sv);
  object.PutField(file.sizeText);
  object.Put("\",\n          \"sizeText\": \""sv);
  object.Put(PersonSize(std::max(file.bytes, 0)));
  object.Put("\",\n          \"date\": "sv);
  if (std::optional<UploadDate> date =
          ReadUploadDate(file.dateColumns, dates_)) {
    object.Put("\""sv);
    object.PutDate(*date);
    object.Put("\""sv);
  } else {
    object.Put("null"sv);
  }
  object.Put(",\n          \"description\": \""sv);
  object.PutField(file.description.substr(0, kMostFieldBytes));
  object.Put("\",\n          \"uploader\": \""sv);
  object.PutField(file.uploader.substr(0, kMostFieldBytes));
  object.Put(file.credited ? "\",\n          \"credited\": true\n        }"sv
                           : "\",\n          \"credited\": false\n        }"sv);
  out_.Commit(static_cast<std::size_t>(object.at - start));
}

void JsonListing::Finish() {
  EndArea();
  std::string text = anyArea_ ? "\n  ],\n" : "],\n";
  text += "  \"totals\": {\n    \"files\": ";
  AppendNumber(text, totals_.files);
  text += ",\n    \"bytes\": ";
  AppendNumber(text, totals_.bytes);
  text += "\n  }\n}\n";
  Put(text);
}

// ---------------------------------------------------------------------------

std::optional<std::size_t> FeedCountOf(std::string_view text,
                                       std::size_t most) {
  std::size_t value = 0;
  if (text.empty() || text[0] == '0') return std::nullopt;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || value > most) return std::nullopt;
  return value;
}

bool IsFeedEntryCount(std::string_view text) {
  return FeedCountOf(text, kMostFeedEntries).has_value();
}

bool IsFeedNightCount(std::string_view text) {
  return FeedCountOf(text, kMostFeedNights).has_value();
}

namespace {

using Entry = AtomFeed::Entry;

std::int64_t DayOf(const UploadDate& date) { return MidnightOf(date) / 86400; }

// The fields of an entry in the board's state, in this order; an earlier
// qxlst kept them without the file's bytes.
constexpr std::size_t kEntryFields = 14;
constexpr std::size_t kEntryFieldsWithoutBytes = 13;

std::vector<std::string> FieldsOf(const Entry& e) {
  return {e.key,
          e.id,
          std::to_string(e.published),
          std::to_string(e.updated),
          std::to_string(e.lastNight),
          std::to_string(e.day),
          std::to_string(e.place),
          e.area,
          e.name,
          e.size,
          e.description,
          e.uploader,
          e.credited ? "1" : "0",
          std::to_string(e.bytes)};
}

template <typename Int>
bool ReadNumber(const std::string& text, Int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && ptr == end;
}

// None for fields that are not an entry's as Finish gives them.
std::optional<Entry> EntryOf(std::vector<std::string> f) {
  Entry e;
  if ((f.size() != kEntryFields && f.size() != kEntryFieldsWithoutBytes) ||
      (f.size() == kEntryFields &&
       (!ReadNumber(f[13], e.bytes) || e.bytes < 0)) ||
      f[0].empty() || f[1].empty() ||
      !ReadNumber(f[2], e.published) || !ReadNumber(f[3], e.updated) ||
      !ReadNumber(f[4], e.lastNight) || !ReadNumber(f[5], e.day) ||
      !ReadNumber(f[6], e.place) || (f[12] != "0" && f[12] != "1")) {
    return std::nullopt;
  }
  e.key = std::move(f[0]);
  e.id = std::move(f[1]);
  e.area = std::move(f[7]);
  e.name = std::move(f[8]);
  e.size = std::move(f[9]);
  e.description = std::move(f[10]);
  e.uploader = std::move(f[11]);
  e.credited = f[12] == "1";
  return e;
}

// A key's date, area and name, without a repeat's number.
std::string_view BaseOf(std::string_view key) {
  std::size_t at = 0;
  for (int slash = 0; slash < 3; ++slash) {
    at = key.find('/', at);
    if (at == std::string_view::npos) return key;
    if (slash < 2) ++at;
  }
  return key.substr(0, at);
}

constexpr std::string_view kUndated = "undated";

// What tells a file from the night's other files but for a repeat's
// number: its upload date (or "undated"), its area and its name, encoded.
void AppendKeyBase(std::string& out, const std::optional<UploadDate>& date,
                   std::string_view areaEncoded, std::string_view nameEncoded) {
  if (date) {
    AppendIsoDate(out, *date);
  } else {
    out.append(kUndated);
  }
  out.append("/").append(areaEncoded).append("/").append(nameEncoded);
}

// A key of the same base as earlier ones of the walk takes their count.
void AppendRepeat(std::string& key,
                  std::unordered_map<std::string, int>& repeats) {
  if (int repeat = ++repeats[key]; repeat > 1) {
    key += '/' + std::to_string(repeat);
  }
}

// An undated file's id has its first night's date, so that undated files
// of one name on different nights are different entries.
std::string IdOf(const std::string& key, std::int64_t night) {
  if (!key.starts_with(kUndated)) return key;
  using namespace std::chrono;
  const year_month_day date{sys_days{days{night}}};
  return std::string(kUndated) + "-" +
         IsoDate({static_cast<int>(date.year()),
                  static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day()))}) +
         key.substr(kUndated.size());
}

// Newer first: by the upload date's day, then the later night, then the
// list's order.
bool Newer(const Entry& a, const Entry& b) {
  if (a.day != b.day) return a.day > b.day;
  if (a.lastNight != b.lastNight) return a.lastNight > b.lastNight;
  if (a.place != b.place) return a.place < b.place;
  return a.id < b.id;
}

// What a reader is told changed: the title's own rendering does not count.
bool SameSource(const Entry& a, const Entry& b) {
  return a.description == b.description && a.uploader == b.uploader &&
         a.area == b.area && a.size == b.size;
}

}  // namespace

AtomFeed::AtomFeed(const FeedContext& context, const FeedWindow& window,
                   const FeedPast& past)
    : context_(context), window_(window), earlierUpdated_(past.updated) {
  for (const std::vector<std::string>& fields : past.entries) {
    std::optional<Entry> entry = EntryOf(fields);
    // One that a later qxlst wrote, or that is garbled, is left out.
    if (!entry || earlierByKey_.contains(entry->key)) continue;
    earlierByKey_.emplace(entry->key, earlier_.size());
    const std::string_view base = BaseOf(entry->key);
    listedBases_.emplace(base, 0);
    earlierNames_.emplace(base.substr(base.rfind('/') + 1));
    earlier_.push_back(std::move(*entry));
  }
  listed_.assign(earlier_.size(), false);
  newest_.reserve(std::min(window_.entries, std::size_t{4096}));
  heap_.reserve(newest_.capacity());
}

void AtomFeed::Area(std::string_view name) {
  std::string scratch;
  std::string_view plain = WithoutCodes(name, scratch, runs_);
  area_ = std::string(plain);
  areaEncoded_.clear();
  AppendPercentEncoded(areaEncoded_, PlainUtf8(plain));
}

// An earlier entry still in tonight's list is tonight's, newest or not.
void AtomFeed::MarkListed(const std::string& base) {
  auto counted = listedBases_.find(base);
  if (counted == listedBases_.end()) return;
  const int repeat = ++counted->second;
  auto found = earlierByKey_.find(
      repeat > 1 ? base + '/' + std::to_string(repeat) : base);
  if (found != earlierByKey_.end()) listed_[found->second] = true;
}

void AtomFeed::File(const ListedFile& file) {
  ++place_;
  const std::optional<UploadDate> date =
      ReadUploadDate(file.dateColumns, context_.dates);
  Entry entry;
  entry.day = date ? DayOf(*date) : window_.tonight;
  entry.place = place_;
  // The heap's front is its oldest; a file no newer is left out at once,
  // so that the walk holds no more than the window.
  const bool full = newest_.size() >= window_.entries;
  const bool kept = !full || Newer(entry, newest_[heap_.front()]);
  if (!kept && earlier_.empty()) return;
  // The key is made in buffers of the feed's own, and the kept entry's
  // fields in the strings of the one it pushes out, so that a file costs
  // no allocation once the window is full.
  const std::string_view name = WithoutCodes(file.fileName, scratch_, runs_);
  nameEncoded_.clear();
  AppendCp437PercentEncoded(nameEncoded_, name);
  // Only a name of an earlier entry can make one of their keys.
  if (!kept && !earlierNames_.contains(nameEncoded_)) return;
  base_.clear();
  AppendKeyBase(base_, date, areaEncoded_, nameEncoded_);
  if (!earlier_.empty()) MarkListed(base_);
  if (!kept) return;
  // The heap holds places in newest_, so that it moves numbers, not
  // entries.
  auto older = [this](std::uint32_t a, std::uint32_t b) {
    return Newer(newest_[a], newest_[b]);
  };
  std::uint32_t at;
  if (full) {
    std::pop_heap(heap_.begin(), heap_.end(), older);
    at = heap_.back();
  } else {
    at = static_cast<std::uint32_t>(newest_.size());
    newest_.emplace_back();
    heap_.push_back(at);
  }
  Entry& slot = newest_[at];
  slot.id.clear();
  slot.published = slot.updated = 0;
  slot.lastNight = 0;
  slot.day = entry.day;
  slot.place = entry.place;
  slot.name.assign(name);
  slot.key.assign(base_);
  slot.area.assign(area_);
  slot.size.assign(WithoutCodes(file.sizeText, scratch_, runs_));
  slot.description.assign(WithoutCodes(file.description, scratch_, runs_));
  slot.uploader.assign(WithoutCodes(file.uploader, scratch_, runs_));
  slot.bytes = std::max(file.bytes, 0);
  slot.credited = file.credited;
  std::push_heap(heap_.begin(), heap_.end(), older);
}

namespace {

// An entry that an earlier qxlst kept has its listing's column alone.
void AppendTitleSize(std::string& text, const Entry& e) {
  if (e.bytes < 0) {
    AppendCp437(text, e.size, Escape::kXml);
  } else {
    text += PersonSize(e.bytes);
  }
}

}  // namespace

void AtomFeed::WriteEntry(std::string& text, const Entry& e) const {
  text += "  <entry>\n    <title>";
  AppendCp437(text, e.name, Escape::kXml);
  text += " (";
  AppendTitleSize(text, e);
  text += ")</title>\n    <id>tag:" + context_.site->host + ",2000:" + e.id +
          "</id>\n";
  AppendEntryLinks(text, e);
  text += "    <published>" + Rfc3339(e.published) +
          "</published>\n    <updated>" + Rfc3339(e.updated) +
          "</updated>\n    <summary>";
  AppendCp437(text, e.description, Escape::kXml);
  text += "</summary>\n";
  // An entry without an author has the feed's, the operator.
  if (e.credited && !e.uploader.empty()) {
    text += "    <author>\n      <name>";
    AppendCp437(text, ProperCase(e.uploader), Escape::kXml);
    text += "</name>\n    </author>\n";
  }
  text += "    <category term=\"";
  AppendCp437(text, e.area, Escape::kXml);
  text += "\"/>\n  </entry>\n";
}

namespace {

void AppendLink(std::string& text, std::string_view rel,
                std::string_view address) {
  text += "    <link rel=\"";
  text += rel;
  text += "\" href=\"";
  AppendCp437(text, address, Escape::kXml);
  text += '"';
}

}  // namespace

// With DOWNLOAD= an entry is its file, which a reader may fetch; without
// it, its line on the board's page, the page when tonight's page does not
// list it, or the folder where there is no page.
void AtomFeed::AppendEntryLinks(std::string& text, const Entry& e) const {
  if (!context_.download) {
    if (context_.pageAddress.empty()) {
      AppendLink(text, "alternate", context_.site->folder);
    } else if (const std::string* anchor = AnchorOnThePage(e)) {
      AppendLink(text, "alternate",
                 std::string(context_.pageAddress) + '#' + *anchor);
    } else {
      AppendLink(text, "alternate", context_.pageAddress);
    }
    text += "/>\n";
    return;
  }
  std::string address;
  AppendFileAddress(address, *context_.download, e.area, e.name);
  AppendLink(text, "alternate", address);
  text += "/>\n";
  AppendLink(text, "enclosure", address);
  if (e.bytes >= 0) {
    text += " length=\"";
    AppendNumber(text, static_cast<std::uint64_t>(e.bytes));
    text += '"';
  }
  text += "/>\n";
}

const std::string* AtomFeed::AnchorOnThePage(const Entry& e) const {
  if (!context_.pageAnchors || e.lastNight != window_.tonight) return nullptr;
  return context_.pageAnchors->AnchorOf(e.key);
}

void PageAnchorsByKey::Area(std::string_view name) {
  anchors_.Area(name);
  std::string scratch;
  areaEncoded_.clear();
  AppendPercentEncoded(areaEncoded_,
                       PlainUtf8(WithoutCodes(name, scratch, runs_)));
}

void PageAnchorsByKey::File(const ListedFile& file) {
  std::string scratch, nameEncoded, key;
  AppendCp437PercentEncoded(nameEncoded,
                            WithoutCodes(file.fileName, scratch, runs_));
  AppendKeyBase(key, ReadUploadDate(file.dateColumns), areaEncoded_,
                nameEncoded);
  AppendRepeat(key, repeats_);
  anchorsByKey_.emplace(std::move(key), anchors_.File(file.fileName));
}

const std::string* PageAnchorsByKey::AnchorOf(const std::string& key) const {
  auto found = anchorsByKey_.find(key);
  return found == anchorsByKey_.end() ? nullptr : &found->second;
}

FeedPast AtomFeed::Finish(TextWriter& out) {
  const UtcSeconds now = context_.now;
  // A repeat's number counts the files of its key before it in the list,
  // all of which are newer and so kept too.
  std::sort(newest_.begin(), newest_.end(),
            [](const Entry& a, const Entry& b) { return a.place < b.place; });
  std::unordered_map<std::string, int> repeats;
  std::vector<Entry> kept;
  kept.reserve(newest_.size() + earlier_.size());
  for (Entry& entry : newest_) {
    AppendRepeat(entry.key, repeats);
    entry.lastNight = window_.tonight;
    auto found = earlierByKey_.find(entry.key);
    if (found == earlierByKey_.end()) {
      entry.id = IdOf(entry.key, window_.tonight);
      entry.published = entry.updated = now;
    } else {
      const Entry& before = earlier_[found->second];
      entry.id = before.id;
      entry.published = before.published;
      entry.updated = SameSource(entry, before) ? before.updated : now;
    }
    kept.push_back(std::move(entry));
  }
  newest_ = {};
  heap_ = {};
  // Those that left the list stay while the window reaches their last
  // night; those still listed but not among the newest go.
  for (std::size_t i = 0; i < earlier_.size(); ++i) {
    const Entry& entry = earlier_[i];
    if (listed_[i] || window_.tonight - entry.lastNight >=
                          static_cast<std::int64_t>(window_.nights)) {
      continue;
    }
    kept.push_back(entry);
  }
  std::sort(kept.begin(), kept.end(), Newer);
  if (kept.size() > window_.entries) kept.resize(window_.entries);

  bool changed = earlierUpdated_ == 0 || kept.size() != earlier_.size();
  for (std::size_t i = 0; !changed && i < kept.size(); ++i) {
    changed =
        kept[i].id != earlier_[i].id || kept[i].updated != earlier_[i].updated;
  }
  FeedPast past{changed ? now : earlierUpdated_, {}};

  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n  <title>New files on ";
  AppendHeaderText(text, context_.boardName, Escape::kXml, runs_);
  // Its own address is its id, so that two feeds of one folder differ.
  const std::string self =
      AddressInFolder(*context_.site, context_.listingPath);
  text += "</title>\n  <id>";
  AppendCp437(text, self, Escape::kXml);
  text += "</id>\n  <link rel=\"self\" href=\"";
  AppendCp437(text, self, Escape::kXml);
  text += "\"/>\n  <link rel=\"alternate\" href=\"";
  AppendCp437(text,
              context_.pageAddress.empty()
                  ? std::string_view(context_.site->folder)
                  : context_.pageAddress,
              Escape::kXml);
  text += "\"/>\n  <updated>" + Rfc3339(past.updated) +
          "</updated>\n  <author>\n    <name>";
  AppendHeaderText(text, context_.sysopName, Escape::kXml, runs_);
  text += "</name>\n  </author>\n  <generator>qxlst</generator>\n";
  past.entries.reserve(kept.size());
  for (const Entry& entry : kept) {
    WriteEntry(text, entry);
    if (text.size() >= kFlushSize) {
      out.Write(text);
      text.clear();
    }
    past.entries.push_back(FieldsOf(entry));
  }
  text += "</feed>\n";
  out.Write(text);
  return past;
}
