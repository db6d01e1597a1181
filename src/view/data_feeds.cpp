#include "view/data_feeds.h"

#include <algorithm>
#include <chrono>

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

// The time of an entry: its upload date at midnight, or the run's time
// where the date cannot be read.
UtcSeconds EntryTime(const std::optional<UploadDate>& date, UtcSeconds now) {
  return date ? MidnightOf(*date) : now;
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
      case '"': out += "&quot;"; return;
      default: break;
    }
  }
  AppendUtf8(out, c);
}

void AppendCp437(std::string& out, std::string_view text, Escape escape) {
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    // Most of a list is ASCII that needs no escape.
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '&' &&
        b != '<' && b != '>') {
      out += c;
    } else {
      AppendEscaped(out, Cp437ToUnicode(b), escape);
    }
  }
}

// The text without its colour codes and then trimmed, still CP437.
std::string_view WithoutCodes(std::string_view text, std::string& scratch,
                              std::vector<ListingRun>& runs) {
  text = TrimmedView(text);
  if (text.find('@') == std::string_view::npos) return text;
  SplitListingLine(text, kStartAttribute, runs);
  scratch.clear();
  for (const ListingRun& run : runs) scratch.append(run.text);
  return TrimmedView(scratch);
}

// Every UTF-8 byte but the unreserved characters of RFC 3986 as %XX, so
// that any name can stand in a URI.
void AppendPercentEncoded(std::string& out, std::string_view utf8) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : utf8) {
    unsigned char b = static_cast<unsigned char>(c);
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                      (b >= '0' && b <= '9') || b == '-' || b == '.' ||
                      b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

// UTF-8 of CP437 text, unescaped, for a URI or a key.
std::string PlainUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string_view LastName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void AppendNumber(std::string& out, std::uint64_t n) { out += std::to_string(n); }

}  // namespace

std::string Rfc3339(UtcSeconds time) {
  using namespace std::chrono;
  sys_seconds at{seconds{time}};
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss clock{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

void AppendFieldText(std::string& out, std::string_view text, Escape escape,
                     std::vector<ListingRun>& runs) {
  std::string scratch;
  AppendCp437(out, WithoutCodes(text, scratch, runs), escape);
}

// ---------------------------------------------------------------------------

JsonListing::JsonListing(TextWriter& out, const FeedContext& context)
    : out_(out) {
  text_ = "{\n  \"board\": \"";
  AppendFieldText(text_, context.boardName, Escape::kJson, runs_);
  text_ += "\",\n  \"sysop\": \"";
  AppendFieldText(text_, context.sysopName, Escape::kJson, runs_);
  text_ += "\",\n  \"generated\": \"" + Rfc3339(context.now) +
           "\",\n  \"areas\": [";
}

void JsonListing::Flush() {
  out_.Write(text_);
  text_.clear();
}

void JsonListing::EndArea() {
  if (!inArea_) return;
  text_ += area_.files == 0 ? "]" : "\n      ]";
  text_ += ",\n      \"totals\": {\n        \"files\": ";
  AppendNumber(text_, area_.files);
  text_ += ",\n        \"bytes\": ";
  AppendNumber(text_, area_.bytes);
  text_ += "\n      }\n    }";
  AddArea(totals_, area_);
  area_ = {};
  inArea_ = false;
}

void JsonListing::Area(std::string_view name) {
  EndArea();
  text_ += anyArea_ ? ",\n    {\n      \"name\": \"" : "\n    {\n      \"name\": \"";
  AppendFieldText(text_, name, Escape::kJson, runs_);
  text_ += "\",\n      \"files\": [";
  inArea_ = true;
  anyArea_ = true;
}

void JsonListing::File(const ListedFile& file) {
  text_ += area_.files == 0 ? "\n        {\n          \"name\": \""
                            : ",\n        {\n          \"name\": \"";
  CountFile(area_, file.bytes);
  AppendFieldText(text_, file.fileName, Escape::kJson, runs_);
  text_ += "\",\n          \"bytes\": ";
  AppendNumber(text_, static_cast<std::uint64_t>(std::max(file.bytes, 0)));
  text_ += ",\n          \"size\": \"";
  AppendFieldText(text_, file.sizeText, Escape::kJson, runs_);
  text_ += "\",\n          \"date\": ";
  if (std::optional<UploadDate> date = ReadUploadDate(file.dateColumns)) {
    text_ += '"' + IsoDate(*date) + '"';
  } else {
    text_ += "null";
  }
  text_ += ",\n          \"description\": \"";
  AppendFieldText(text_, file.description, Escape::kJson, runs_);
  text_ += "\",\n          \"uploader\": \"";
  AppendFieldText(text_, file.uploader, Escape::kJson, runs_);
  text_ += file.credited ? "\",\n          \"credited\": true\n        }"
                         : "\",\n          \"credited\": false\n        }";
  if (text_.size() >= kFlushSize) Flush();
}

void JsonListing::Finish() {
  EndArea();
  text_ += anyArea_ ? "\n  ],\n" : "],\n";
  text_ += "  \"totals\": {\n    \"files\": ";
  AppendNumber(text_, totals_.files);
  text_ += ",\n    \"bytes\": ";
  AppendNumber(text_, totals_.bytes);
  text_ += "\n  }\n}\n";
  Flush();
}

// ---------------------------------------------------------------------------

void NewestEntryTime::File(const ListedFile& file) {
  UtcSeconds time = EntryTime(ReadUploadDate(file.dateColumns), now_);
  newest_ = any_ ? std::max(newest_, time) : time;
  any_ = true;
}

AtomFeed::AtomFeed(TextWriter& out, const FeedContext& context,
                   UtcSeconds updated)
    : out_(out), context_(context) {
  text_ = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n  <title>New files on ";
  AppendFieldText(text_, context.boardName, Escape::kXml, runs_);
  text_ += "</title>\n  <id>";
  AppendCp437(text_, context.site->folder, Escape::kXml);
  text_ += "</id>\n  <link rel=\"self\" href=\"";
  AppendCp437(text_, context.site->folder, Escape::kXml);
  AppendPercentEncoded(text_, PlainUtf8(LastName(context.listingPath)));
  text_ += "\"/>\n  <updated>" + Rfc3339(updated) +
           "</updated>\n  <author>\n    <name>";
  AppendFieldText(text_, context.sysopName, Escape::kXml, runs_);
  text_ += "</name>\n  </author>\n  <generator>qxlst</generator>\n";
}

void AtomFeed::Area(std::string_view name) {
  std::string scratch;
  area_ = PlainUtf8(WithoutCodes(name, scratch, runs_));
  areaEscaped_.clear();
  AppendFieldText(areaEscaped_, name, Escape::kXml, runs_);
  areaEncoded_.clear();
  AppendPercentEncoded(areaEncoded_, area_);
}

void AtomFeed::File(const ListedFile& file) {
  std::optional<UploadDate> date = ReadUploadDate(file.dateColumns);
  std::string scratch;
  std::string name = PlainUtf8(WithoutCodes(file.fileName, scratch, runs_));

  std::string specific = date ? IsoDate(*date) : "undated";
  specific += '/' + areaEncoded_ + '/';
  AppendPercentEncoded(specific, name);
  if (int repeat = ++seen_[specific]; repeat > 1) {
    specific += '/' + std::to_string(repeat);
  }

  text_ += "  <entry>\n    <title>";
  AppendFieldText(text_, file.fileName, Escape::kXml, runs_);
  text_ += " (";
  AppendFieldText(text_, file.sizeText, Escape::kXml, runs_);
  text_ += ")</title>\n    <id>tag:" + context_.site->host + ",2000:" +
           specific + "</id>\n    <link rel=\"alternate\" href=\"";
  AppendCp437(text_, context_.site->folder, Escape::kXml);
  text_ += "\"/>\n    <updated>" + Rfc3339(EntryTime(date, context_.now)) +
           "</updated>\n    <summary>";
  AppendFieldText(text_, file.description, Escape::kXml, runs_);
  text_ += "</summary>\n";
  // An entry without an author has the feed's, the operator.
  std::string_view uploader = WithoutCodes(file.uploader, scratch, runs_);
  if (file.credited && !uploader.empty()) {
    text_ += "    <author>\n      <name>";
    AppendCp437(text_, ProperCase(uploader), Escape::kXml);
    text_ += "</name>\n    </author>\n";
  }
  text_ += "    <category term=\"" + areaEscaped_ + "\"/>\n  </entry>\n";
  if (text_.size() >= kFlushSize) {
    out_.Write(text_);
    text_.clear();
  }
}

void AtomFeed::Finish() {
  text_ += "</feed>\n";
  out_.Write(text_);
  text_.clear();
}
