#include "view/echomail_packet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "listing/board_codes.h"
#include "support/cp437.h"

namespace {

constexpr std::string_view kSeenByKludge = "SEEN-BY:";
constexpr char kKludgeMark = '\x01';

// What FTS-0004 readers and tossers take for their own at a line's start
// besides a kludge: the distribution list, the tear and origin lines, the
// echo's tag and an old-style path.
constexpr std::string_view kControlLineStarts[] = {
    kSeenByKludge, "---", " * Origin:", "AREA:", "PATH:"};

// Continuation lines start under a file line's description: the name (12),
// a blank, the size (4) and a blank.
constexpr std::size_t kContinuationIndent = 18;

// A byte of the message text as a reader can show it.
char ShowableByte(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  if (b == '\0' || b == '\n' || b == '\r' || b == '\t') return ' ';
  if (b == 0x8D) return 'i';
  return b < 0x20 ? '.' : c;
}

bool StartsWithFolded(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    const auto fold = [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    if (fold(text[i]) != fold(start[i])) return false;
  }
  return true;
}

bool StartsAsControlLine(std::string_view line) {
  for (std::string_view start : kControlLineStarts) {
    if (StartsWithFolded(line, start)) return true;
  }
  return false;
}

// Blanks at the end of out from start on.
void DropTrailingBlanks(std::string& out, std::size_t start) {
  std::size_t end = out.size();
  while (end > start && out[end - 1] == ' ') --end;
  out.resize(end);
}

// A line wider than kEchoLineWidth, as pieces that fit: each broken at its
// last blank whose text before it fits, the blanks around the break
// dropped; a piece without such a blank is cut where the room ends.
void AppendWrapped(std::string_view line, std::string& out) {
  std::size_t indent = 0;
  while (indent + line.size() > kEchoLineWidth) {
    const std::size_t room = kEchoLineWidth - indent;
    std::size_t end = room;
    std::size_t next = room;
    const std::size_t blank = line.find_last_of(' ', room);
    if (blank != std::string_view::npos) {
      std::size_t text = blank;
      while (text > 0 && line[text - 1] == ' ') --text;
      // Leading blanks are the line's indent, not a place to break.
      if (text > 0) end = text, next = blank + 1;
    }
    out.append(indent, ' ');
    out += line.substr(0, end);
    out += '\r';
    line.remove_prefix(next);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    indent = kContinuationIndent;
  }
  out.append(indent, ' ');
  out += line;
  out += '\r';
}

// The packet's fields are little-endian 16-bit words.
void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}


void PutString(std::string& out, std::string_view text) {
  out += text;
  out += '\0';
}

struct LocalTime {
  int year, month, day, hour, minute, second;  // month 1-12
};

LocalTime LocalTimeOf(const PacketContext& context) {
  using namespace std::chrono;
  // The offset is added before the split into date and time, so UTC calendar arithmetic yields
  // local fields: with -300 minutes, 02:00 UTC becomes 21:00 of the day before.
  sys_seconds at{seconds{context.now + context.utcOffsetMinutes * 60LL}};
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss clock{at - day};
  return {static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
          static_cast<int>(unsigned(date.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()),
          static_cast<int>(clock.seconds().count())};
}

// Major and minor of "X.Y.Z", for the header's revision bytes.
void VersionParts(std::string_view version, unsigned& major, unsigned& minor) {
  // Digits build up until the second dot, and the mask keeps each part in one byte: 1.12.3 gives 1
  // and 12, and a part of 300 gives 44.
  major = minor = 0;
  unsigned* part = &major;
  for (char c : version) {
    if (c == '.') {
      if (part == &minor) break;
      part = &minor;
    } else if (c >= '0' && c <= '9') {
      *part = (*part * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
    }
  }
}

// The FTSC's code for a program that has none of its own.
constexpr unsigned kNoProductCode = 0xFE;

// The fields have fixed widths and places, 58 bytes in all, so none may be left out, moved or
// resized. Months count from 0 here: December is 11.
void PutPacketHeader(std::string& out, const PacketContext& c) {
  const LocalTime t = LocalTimeOf(c);
  const FtnAddress& from = c.origin;
  const FtnAddress& to = c.destination;
  unsigned major, minor;
  VersionParts(c.version, major, minor);
  Put16(out, from.node);
  Put16(out, to.node);
  Put16(out, static_cast<unsigned>(t.year));
  Put16(out, static_cast<unsigned>(t.month - 1));
  Put16(out, static_cast<unsigned>(t.day));
  Put16(out, static_cast<unsigned>(t.hour));
  Put16(out, static_cast<unsigned>(t.minute));
  Put16(out, static_cast<unsigned>(t.second));
  Put16(out, 0);  // baud
  Put16(out, 2);  // packet type
  // A point's packet: net 0xFFFF here, its real net in the auxNet word.
  Put16(out, from.point != 0 ? 0xFFFF : from.net);
  Put16(out, to.net);
  out += static_cast<char>(kNoProductCode);
  out += static_cast<char>(major);
  std::string password(c.password.substr(0, 8));
  password.resize(8, '\0');
  out += password;
  Put16(out, from.zone);
  Put16(out, to.zone);
  Put16(out, from.point != 0 ? from.net : 0);  // auxNet
  Put16(out, 0x0100);  // the capability word, byte-swapped, as its check
  out += '\0';         // product code, high byte
  out += static_cast<char>(minor);
  Put16(out, 0x0001);  // capability: type 2+
  Put16(out, from.zone);
  Put16(out, to.zone);
  Put16(out, from.point);
  Put16(out, to.point);
  out.append(4, '\0');  // product data
}

// "24 Dec 26  02:30:00", with its NUL: twenty bytes.
void PutMessageDate(std::string& out, const PacketContext& c) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                            "May", "Jun", "Jul", "Aug",
                                            "Sep", "Oct", "Nov", "Dec"};
  const LocalTime t = LocalTimeOf(c);
  char date[24];
  std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", t.day,
                kMonths[t.month - 1], t.year % 100, t.hour, t.minute,
                t.second);
  out.append(date, 19);
  out += '\0';
}

std::string Hex8(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

// "0100", "-0500": FTS-4008 writes no plus sign.
std::string TimeZoneText(int offsetMinutes) {
  // The sign is split off first, so that neither hours nor minutes are negative: -330 gives 330,
  // then 5 and 30, then -0530. An offset of -30 also keeps its sign, as -0030.
  const int size = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[12];
  std::snprintf(text, sizeof text, "%s%02d%02d", offsetMinutes < 0 ? "-" : "",
                size / 60, size % 60);
  return text;
}

// The board and its uplink, lowest first, each once. SEEN-BY names net and
// node without a zone, which a tosser reads as its own: an uplink in
// another zone would stand for a node of the board's zone.
std::string SeenBy(const PacketContext& c) {
  FtnAddress low = c.origin, high = c.destination;
  if (high.zone != low.zone) high = low;
  if (high.net < low.net || (high.net == low.net && high.node < low.node)) {
    std::swap(low, high);
  }
  std::string seen = FormatNetNode(low);
  if (high.net != low.net || high.node != low.node) {
    seen += " " + FormatNetNode(high);
  }
  return seen;
}

// The 71 characters that the subject field holds.
constexpr std::size_t kSubjectRoom = 71;
constexpr std::string_view kOriginStart = " * Origin: ";

// "New files on BBS", "New files on BBS (2/3)", or SUBJECT= with its part,
// cut to fit the field.
std::string Subject(const PacketContext& c, std::size_t index,
                    std::size_t count) {
  std::string part;
  if (count > 1) {
    part = " (" + std::to_string(index + 1) + "/" + std::to_string(count) + ")";
  }
  std::string subject = c.subject.empty()
                            ? "New files on " + FieldText(c.boardName)
                            : FieldText(c.subject);
  subject.resize(std::min(subject.size(), kSubjectRoom - part.size()));
  return subject + part;
}

// The From field's 35 characters.
std::string FromName(const PacketContext& c) {
  constexpr std::size_t kNameRoom = 35;
  return FieldText(c.sysopName).substr(0, kNameRoom);
}

// FTS-0004: the origin line fits 79 characters, the address whole.
std::string OriginLine(const PacketContext& c) {
  const std::string text =
      FieldText(c.originText.empty() ? c.boardName : c.originText);
  return std::string(kOriginStart) + text.substr(0, OriginTextRoom(c.origin)) +
         " (" + FormatFtnAddress(c.origin) + ")";
}

void PutMessage(std::string& out, const PacketContext& c,
                std::string_view piece, std::size_t index, std::size_t count) {
  Put16(out, 2);  // message type
  Put16(out, c.origin.node);
  Put16(out, c.destination.node);
  Put16(out, c.origin.net);
  Put16(out, c.destination.net);
  Put16(out, 0);  // attributes
  Put16(out, 0);  // cost
  PutMessageDate(out, c);
  PutString(out, "All");
  PutString(out, FromName(c));
  PutString(out, Subject(c, index, count));
  const std::string address = FormatFtnAddress(c.origin);
  out += "AREA:" + std::string(c.echoTag) + "\r";
  out += kKludgeMark;
  out += "MSGID: " + address + " " +
         Hex8(c.firstSerial + static_cast<std::uint32_t>(index)) + "\r";
  out += kKludgeMark;
  out += "PID: qxlst " + std::string(c.version) + "\r";
  out += kKludgeMark;
  out += "CHRS: CP437 2\r";
  out += kKludgeMark;
  out += "TZUTC: " + TimeZoneText(c.utcOffsetMinutes) + "\r";
  out += piece;
  out += "--- qxlst " + std::string(c.version) + "\r";
  out += OriginLine(c) + "\r";
  out += std::string(kSeenByKludge) + " " + SeenBy(c) + "\r";
  out += kKludgeMark;
  out += "PATH: " + FormatNetNode(c.origin) + "\r";
  out += '\0';
}

// A UTF-8 name that its key's capacity cut inside its last character,
// without that character's first bytes; any other text as it is.
std::string_view WithoutCutCharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char b = static_cast<unsigned char>(text[text.size() - back]);
    if (b < 0x80) break;
    if (b >= 0xC0) {
      // Only a lead byte that wants more than stands after it was cut.
      const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (b < 0xC2 || b > 0xF4 || length <= back) return text;
      const std::string_view whole = text.substr(0, text.size() - back);
      return LooksLikeUtf8(whole) ? whole : text;
    }
  }
  return text;
}

}  // namespace

std::string FieldText(std::string_view value, std::size_t* unshown) {
  std::string plain;
  if (value.find(board_code::kMark) == std::string_view::npos) {
    plain = value;
  } else {
    std::vector<ListingRun> runs;
    SplitListingLine(value, kStartAttribute, runs);
    for (const ListingRun& run : runs) plain += run.text;
  }
  std::size_t missing = 0;
  if (!LooksLikeUtf8(plain)) plain.resize(WithoutCutCharacter(plain).size());
  if (LooksLikeUtf8(plain)) {
    std::string cp437;
    missing = AppendUtf8AsCp437(cp437, plain);
    plain = std::move(cp437);
  }
  if (unshown) *unshown = missing;
  for (char& c : plain) c = ShowableByte(c);
  return plain;
}

std::size_t OriginTextRoom(const FtnAddress& origin) {
  return kEchoLineWidth - kOriginStart.size() -
         (FormatFtnAddress(origin).size() + 3);
}

void AnnouncementSplit::Add(PartLine role, std::size_t size,
                            std::string_view continuedHeader) {
  if (!inBlock_ && role != PartLine::kAreaStart) role = PartLine::kLoose;
  if (role == PartLine::kAreaStart ||
      (role == PartLine::kLoose && (blockIsArea_ || !inBlock_))) {
    // An area, or a stretch of loose lines, begins.
    inBlock_ = true;
    blockIsArea_ = role == PartLine::kAreaStart;
    blockHeader_ = blockIsArea_ ? continuedHeader : std::string_view();
    blockStart_ = total_;
    blockBeganHere_ = true;
    fillAtBlock_ = fill_;
    entriesHere_ = 0;
  }
  if (role == PartLine::kEntryStart || role == PartLine::kLoose) {
    entryStart_ = total_;
    ++entriesHere_;
  }
  constexpr std::uint64_t kHalf = kMessageTextLimit / 2;
  while (fill_ + size > kMessageTextLimit) {
    // The area waits for the next message when this one is half full, or
    // when no file of it would stay in this one.
    if (blockBeganHere_ && fillAtBlock_ > 0 &&
        (fillAtBlock_ >= kHalf || entriesHere_ < 2)) {
      EndMessageAt(blockStart_, {});
      fill_ = total_ - blockStart_;
      fillAtBlock_ = 0;
    } else if (entriesHere_ >= 2) {
      EndMessageAt(entryStart_, blockHeader_);
      fill_ = blockHeader_.size() + (total_ - entryStart_);
      blockBeganHere_ = false;
      entriesHere_ = 1;
    } else {
      break;  // one header and file, or one line, longer than the limit
    }
  }
  fill_ += size;
  total_ += size;
}

void AnnouncementSplit::EndMessageAt(std::uint64_t at,
                                     std::string_view continuedHeader) {
  parts_.push_back({messageStart_, at - messageStart_, messageHeader_});
  messageStart_ = at;
  messageHeader_ = continuedHeader;
}

std::vector<AnnouncementPart> AnnouncementSplit::Finish() {
  parts_.push_back(
      {messageStart_, total_ - messageStart_, std::move(messageHeader_)});
  std::vector<AnnouncementPart> parts = std::move(parts_);
  *this = AnnouncementSplit();
  return parts;
}

namespace {

// The listing's line as message lines, each ended by CR, onto out: the
// one place where a listing's line becomes message text.
void AppendMessageLine(std::string_view line, std::vector<ListingRun>& runs,
                       std::string& out) {
  if (line.find(board_code::kMark) == std::string_view::npos) {
    AppendEchoLines(line, out);
    return;
  }
  SplitListingLine(line, kStartAttribute, runs);
  std::string plain;
  for (const ListingRun& run : runs) plain += run.text;
  AppendEchoLines(plain, out);
}

// Listing lines (each ended by CR LF or CR) as message lines.
std::string MessageLinesOf(std::string_view lines,
                           std::vector<ListingRun>& runs) {
  std::string out;
  while (!lines.empty()) {
    std::size_t cr = lines.find('\r');
    if (cr == std::string_view::npos) cr = lines.size();
    AppendMessageLine(lines.substr(0, cr), runs, out);
    const std::size_t next = cr + (lines.substr(cr, 2) == "\r\n" ? 2 : 1);
    lines.remove_prefix(std::min(next, lines.size()));
  }
  return out;
}

}  // namespace

void AnnouncementText::Convert(std::string_view bytes, std::string&) {
  pending_.append(bytes);
  const std::string_view rest(pending_);
  std::size_t start = 0;
  for (;;) {
    std::size_t cr = rest.find('\r', start);
    // A CR at the end may be the first half of a CR LF.
    if (cr == std::string_view::npos || cr + 1 == rest.size()) break;
    AddLine(rest.substr(start, cr - start), pendingAt_ + start);
    start = cr + (rest[cr + 1] == '\n' ? 2 : 1);
  }
  pending_.erase(0, start);
  pendingAt_ += start;
  Drain();
}

void AnnouncementText::Finish(std::string&) {
  // A CR held back ends its line, an empty one too.
  std::string_view rest(pending_);
  if (rest.ends_with('\r')) {
    AddLine(rest.substr(0, rest.size() - 1), pendingAt_);
  } else if (!rest.empty()) {
    AddLine(rest, pendingAt_);
  }
  pendingAt_ += rest.size();
  pending_.clear();
  marks_.clear();
  parts_ = split_.Finish();
  Drain();
}

void AppendEchoLines(std::string_view listingLine, std::string& out) {
  const std::size_t start = out.size();
  out += listingLine;
  for (std::size_t i = start; i < out.size(); ++i) {
    out[i] = ShowableByte(out[i]);
  }
  // Checked on the bytes as shown, since a TAB or a NUL before "* Origin:"
  // makes the origin line's blank; a kludge's ^A is a dot by then.
  if ((!listingLine.empty() && listingLine.front() == kKludgeMark) ||
      StartsAsControlLine(std::string_view(out).substr(start))) {
    out.insert(start, 1, ' ');
  }
  DropTrailingBlanks(out, start);
  if (out.size() - start <= kEchoLineWidth) {
    out += '\r';
    return;
  }
  const std::string line = out.substr(start);
  out.resize(start);
  AppendWrapped(line, out);
}

void AnnouncementText::AreaBegins(std::uint64_t at,
                                  std::string_view continuedHeader) {
  marks_.push_back({at, MarkKind::kArea, MessageLinesOf(continuedHeader, runs_)});
}

void AnnouncementText::EntryBegins(std::uint64_t at) {
  marks_.push_back({at, MarkKind::kEntry, {}});
}

void AnnouncementText::AreaEnds(std::uint64_t at) {
  marks_.push_back({at, MarkKind::kAreaEnd, {}});
}

// The marks come as the walk writes, ahead of the bytes that the writer
// hands on a buffer at a time; each belongs to the line that begins there.
PartLine AnnouncementText::RoleOfLineAt(std::uint64_t at) {
  PartLine role = inArea_ ? PartLine::kMore : PartLine::kLoose;
  while (!marks_.empty() && marks_.front().at <= at) {
    Mark& mark = marks_.front();
    switch (mark.kind) {
      case MarkKind::kArea:
        inArea_ = true;
        areaHeader_ = std::move(mark.continuedHeader);
        role = PartLine::kAreaStart;
        break;
      case MarkKind::kEntry:
        if (role != PartLine::kAreaStart) {
          role = inArea_ ? PartLine::kEntryStart : PartLine::kLoose;
        }
        break;
      case MarkKind::kAreaEnd:
        inArea_ = false;
        role = PartLine::kLoose;
        break;
    }
    marks_.pop_front();
  }
  return role;
}

void AnnouncementText::AddLine(std::string_view line, std::uint64_t at) {
  const PartLine role = RoleOfLineAt(at);
  const std::size_t start = text_.size();
  AppendMessageLine(line, runs_, text_);
  split_.Add(role, text_.size() - start, areaHeader_);
}

void AnnouncementText::Drain() {
  if (!drain_ || text_.empty()) return;
  drain_(text_);
  text_.clear();
}

std::vector<std::size_t> SplitAnnouncement(std::string_view text) {
  AnnouncementSplit split;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\r', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    split.Add(PartLine::kLoose, end - at);
    at = end;
  }
  std::vector<std::size_t> pieces;
  for (const AnnouncementPart& part : split.Finish()) {
    pieces.push_back(static_cast<std::size_t>(part.size));
  }
  return pieces;
}

void WritePacket(const PacketContext& context,
                 const std::vector<AnnouncementPart>& parts,
                 const AnnouncementReader& read,
                 const std::function<void(std::string_view)>& out) {
  std::string bytes;
  PutPacketHeader(bytes, context);
  out(bytes);
  std::string piece;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    read(parts[i].start, static_cast<std::size_t>(parts[i].size), piece);
    piece.insert(0, parts[i].continuedHeader);
    bytes.clear();
    PutMessage(bytes, context, piece, i, parts.size());
    out(bytes);
  }
  out(std::string_view("\0\0", 2));
}

std::string BuildPacket(const PacketContext& context, std::string_view text,
                        const std::vector<AnnouncementPart>& parts) {
  std::string packet;
  WritePacket(
      context, parts,
      [text](std::uint64_t start, std::size_t size, std::string& out) {
        out.assign(text.substr(static_cast<std::size_t>(start), size));
      },
      [&packet](std::string_view bytes) { packet += bytes; });
  return packet;
}

std::string BuildPacket(const PacketContext& context, std::string_view text) {
  std::vector<AnnouncementPart> parts;
  std::uint64_t at = 0;
  for (std::size_t size : SplitAnnouncement(text)) {
    parts.push_back({at, size, {}});
    at += size;
  }
  return BuildPacket(context, text, parts);
}

int LocalUtcOffsetMinutes(UtcSeconds time) {
  using namespace std::chrono;
  const std::time_t t = static_cast<std::time_t>(time);
  const std::tm* local = std::localtime(&t);
  if (local == nullptr) return 0;
  // The local clock reading is taken as if it were UTC, and its distance from the true time is the
  // offset: 13:00 local at 12:00 UTC gives 3600 seconds, or 60 minutes. tm_year counts from 1900
  // and tm_mon from 0.
  const sys_days day = year{local->tm_year + 1900} /
                       month{static_cast<unsigned>(local->tm_mon + 1)} /
                       static_cast<unsigned>(local->tm_mday);
  const long long localSeconds =
      duration_cast<seconds>(day.time_since_epoch()).count() +
      local->tm_hour * 3600LL + local->tm_min * 60LL + local->tm_sec;
  return static_cast<int>((localSeconds - time) / 60);
}

std::string PacketName(std::uint32_t serial) { return Hex8(serial) + ".pkt"; }

std::string NextPacketName(std::string_view taken) {
  // Reads the first eight characters as hexadecimal, counting a character that is no such digit as
  // 0: 0000001f.pkt is 31 and is followed by 00000020.pkt. After ffffffff the unsigned sum wraps
  // to 00000000.
  std::uint32_t serial = 0;
  for (char c : taken.substr(0, 8)) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 0;
    serial = serial * 16 + static_cast<std::uint32_t>(digit);
  }
  return PacketName(serial + 1);
}
