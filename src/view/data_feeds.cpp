#include "view/data_feeds.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>

#include "listing/board_codes.h"
#include "support/cp437.h"
#include "support/path_facts.h"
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

// What each CP437 byte becomes in a format, worked out once: this runs
// for every byte of every field of a list of a million files.
struct ByteOutput {
  std::array<char, 8> bytes{};  // the UTF-8 or the escape, at most 6
  std::uint8_t length = 0;
};
using OutputTable = std::array<ByteOutput, 256>;

OutputTable MakeTable(Escape escape) {
  OutputTable table;
  for (int b = 0; b < 256; ++b) {
    std::string text;
    AppendEscaped(text, Cp437ToUnicode(static_cast<unsigned char>(b)), escape);
    std::copy(text.begin(), text.end(), table[b].bytes.begin());
    table[b].length = static_cast<std::uint8_t>(text.size());
  }
  return table;
}

const OutputTable& TableOf(Escape escape) {
  static const OutputTable json = MakeTable(Escape::kJson);
  static const OutputTable xml = MakeTable(Escape::kXml);
  return escape == Escape::kJson ? json : xml;
}

// Writes text's bytes at out, which has room for kMostBytesPerByte bytes
// per byte of text and two more, and returns the end.
constexpr std::size_t kMostBytesPerByte = 6;
char* PutCp437(char* out, std::string_view text, const OutputTable& table) {
  for (char c : text) {
    const ByteOutput& output = table[static_cast<unsigned char>(c)];
    std::memcpy(out, output.bytes.data(), 8);
    out += output.length;
  }
  return out;
}

void AppendCp437(std::string& out, std::string_view text, Escape escape) {
  const OutputTable& table = TableOf(escape);
  for (char c : text) {
    const ByteOutput& output = table[static_cast<unsigned char>(c)];
    out.append(output.bytes.data(), output.length);
  }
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
  return path.substr(FolderPrefixOf(path).size());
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

// ---------------------------------------------------------------------------

JsonListing::JsonListing(TextWriter& out, const FeedContext& context)
    : out_(out), buffer_(kFlushSize + kEntryRoom) {
  std::string head = "{\n  \"board\": \"";
  AppendFieldText(head, context.boardName, Escape::kJson, runs_);
  head += "\",\n  \"sysop\": \"";
  AppendFieldText(head, context.sysopName, Escape::kJson, runs_);
  head += "\",\n  \"generated\": \"" + Rfc3339(context.now) +
          "\",\n  \"areas\": [";
  Put(head);
}

void JsonListing::Put(std::string_view text) {
  if (buffer_.size() - used_ < text.size()) Flush();
  if (buffer_.size() < text.size()) {
    out_.Write(text);
    return;
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void JsonListing::Flush() {
  out_.Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void JsonListing::EndArea() {
  if (!inArea_) return;
  std::string text = area_.files == 0 ? "]" : "\n      ]";
  text += ",\n      \"totals\": {\n        \"files\": ";
  AppendNumber(text, area_.files);
  text += ",\n        \"bytes\": ";
  AppendNumber(text, area_.bytes);
  text += "\n      }\n    }";
  Put(text);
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
  inArea_ = true;
  anyArea_ = true;
}

namespace {

// True when none of the eight bytes of w needs more than a copy: each is
// printable ASCII and neither '"' nor '\\'.
bool PlainJsonWord(std::uint64_t w) {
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
  const OutputTable& table = TableOf(Escape::kJson);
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
    at = PutCp437(at, field.substr(i), table);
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

}  // namespace

void JsonListing::File(const ListedFile& file) {
  using namespace std::literals;
  static_assert(kEntryRoom >= 512 + 4 * kMostFieldBytes * kMostBytesPerByte);
  if (buffer_.size() - used_ < kEntryRoom) Flush();
  ObjectBuilder object{buffer_.data() + used_, runs_};
  object.Put(area_.files == 0 ? "\n        {\n          \"name\": \""sv
                              : ",\n        {\n          \"name\": \""sv);
  CountFile(area_, file.bytes);
  object.PutField(file.fileName);
  object.Put("\",\n          \"bytes\": "sv);
  object.PutNumber(static_cast<std::uint64_t>(std::max(file.bytes, 0)));
  object.Put(",\n          \"size\": \""sv);
  object.PutField(file.sizeText);
  object.Put("\",\n          \"date\": "sv);
  if (std::optional<UploadDate> date = ReadUploadDate(file.dateColumns)) {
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
  used_ = static_cast<std::size_t>(object.at - buffer_.data());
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

  std::string specific;
  if (date) {
    AppendIsoDate(specific, *date);
  } else {
    specific = "undated";
  }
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
