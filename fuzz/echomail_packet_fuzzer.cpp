// The echomail announcement in-process: a listing's bytes through the
// announcement text in pieces of the input's sizes, the split into
// messages, and the packet read back by FTS-0001 with the type 2+ header
// of FSC-0048 and the echomail lines of FTS-0004, FTS-0009 and FSC-0054,
// every rule written out here. The input: a byte of layout, the board's
// and the uplink's addresses, password, tag, board and sysop names, the
// version, the time, its offset, the first serial, the pieces' sizes,
// then the listing's bytes (repeated, so that long announcements split).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "view/echomail_packet.h"
#include "view/ftn_address.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kTagCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-!";

// ---- the announcement text, by its rules ---------------------------------

// Colour codes are "@" with two upper-case hex digits and "@"; "@CLS@"
// clears the screen; both go, the rest of the line stays.
std::string WithoutCodes(std::string_view line) {
  auto upperHex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  };
  std::string text;
  for (std::size_t i = 0; i < line.size();) {
    std::string_view rest = line.substr(i);
    if (rest.size() >= 4 && rest[0] == '@' && upperHex(rest[1]) &&
        upperHex(rest[2]) && rest[3] == '@') {
      i += 4;
    } else if (rest.starts_with("@CLS@")) {
      i += 5;
    } else {
      text += line[i++];
    }
  }
  return text;
}

// CR LF or a CR alone ends a line; a last line without its end is a line.
std::vector<std::string_view> ListingLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t cr = bytes.find('\r');
    if (cr == std::string_view::npos) {
      lines.push_back(bytes);
      break;
    }
    lines.push_back(bytes.substr(0, cr));
    bytes.remove_prefix(cr + (cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? 2 : 1));
  }
  return lines;
}

// Each line without its codes, NUL and LF as blanks, a blank before one
// that a tosser would read as its own, and CR after it.
std::string AnnouncementByTheRules(std::string_view listing) {
  std::string text;
  for (std::string_view line : ListingLines(listing)) {
    std::string plain = WithoutCodes(line);
    if (plain.starts_with('\x01') || plain.starts_with("SEEN-BY:")) {
      plain.insert(0, 1, ' ');
    }
    for (char& c : plain) {
      if (c == '\0' || c == '\n') c = ' ';
    }
    text += plain + '\r';
  }
  return text;
}

// Whole lines of at most 16000 bytes each, a longer line alone.
std::vector<std::string_view> PiecesByTheRules(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0, at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\r', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (at > start && end - start > 16000) {
      pieces.push_back(text.substr(start, at - start));
      start = at;
    }
    at = end;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// ---- the packet's fields, by their rules ---------------------------------

std::string Decimal(unsigned n) { return std::to_string(n); }

std::string AddressText(const FtnAddress& a) {
  std::string text = Decimal(a.zone) + ":" + Decimal(a.net) + "/" + Decimal(a.node);
  if (a.point != 0) text += "." + Decimal(a.point);
  return text;
}

std::string LowerHex8(std::uint32_t n) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, n >>= 4) text[i] = "0123456789abcdef"[n & 15];
  return text;
}

struct Civil {
  int year, month, day, hour, minute, second;  // month 1-12
};

// The calendar date of a day count since 1970-01-01 (the proleptic
// Gregorian calendar in eras of 400 years).
Civil CivilOf(std::int64_t seconds) {
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t inDay = seconds - days * 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
  return {year, month, day, static_cast<int>(inDay / 3600),
          static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60)};
}

std::string TwoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// FTS-0001's "DD MMM YY  HH:MM:SS".
std::string MessageDate(const Civil& t) {
  static constexpr std::string_view kMonths[] = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun",
      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return TwoDigits(t.day) + " " + std::string(kMonths[t.month - 1]) + " " +
         TwoDigits(t.year % 100) + "  " + TwoDigits(t.hour) + ":" +
         TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// FSC-0054's TZUTC: hours and minutes, a minus sign west of UTC, no plus.
std::string TzutcText(int offset) {
  const int size = offset < 0 ? -offset : offset;
  return (offset < 0 ? "-" : "") + TwoDigits(size / 60) + TwoDigits(size % 60);
}

// A field of the packet's structure: NUL, CR and LF as blanks, cut.
std::string FieldText(std::string_view text, std::size_t room) {
  std::string field(text.substr(0, room));
  for (char& c : field) {
    if (c == '\0' || c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

void VersionNumbers(std::string_view version, unsigned& major, unsigned& minor) {
  std::size_t dot = version.find('.');
  major = static_cast<unsigned>(std::stoul(std::string(version.substr(0, dot))));
  std::string_view rest = version.substr(dot + 1);
  minor = static_cast<unsigned>(
      std::stoul(std::string(rest.substr(0, rest.find('.')))));
}

// ---- the reader ------------------------------------------------------------

class PacketReader {
 public:
  explicit PacketReader(std::string_view bytes) : bytes_(bytes) {}
  unsigned Word() {
    Check(at_ + 2 <= bytes_.size());
    const unsigned value = static_cast<unsigned char>(bytes_[at_]) |
                           static_cast<unsigned char>(bytes_[at_ + 1]) << 8;
    at_ += 2;
    return value;
  }
  unsigned Byte() {
    Check(at_ < bytes_.size());
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  std::string_view Fixed(std::size_t size) {
    Check(at_ + size <= bytes_.size());
    std::string_view field = bytes_.substr(at_, size);
    at_ += size;
    return field;
  }
  // A NUL-terminated string of at most room bytes with its NUL.
  std::string_view String(std::size_t room) {
    std::size_t nul = bytes_.find('\0', at_);
    Check(nul != std::string_view::npos && nul - at_ < room);
    std::string_view text = bytes_.substr(at_, nul - at_);
    at_ = nul + 1;
    return text;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

void CheckHeader(PacketReader& in, const PacketContext& c, const Civil& t) {
  const FtnAddress& from = c.origin;
  const FtnAddress& to = c.destination;
  Check(in.Word() == from.node);
  Check(in.Word() == to.node);
  const unsigned year = in.Word(), month = in.Word(), day = in.Word();
  const unsigned hour = in.Word(), minute = in.Word(), second = in.Word();
  Check(month <= 11 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
        second <= 59);
  Check(static_cast<int>(year) == t.year && static_cast<int>(month) == t.month - 1 &&
        static_cast<int>(day) == t.day && static_cast<int>(hour) == t.hour &&
        static_cast<int>(minute) == t.minute && static_cast<int>(second) == t.second);
  in.Word();  // baud: any
  Check(in.Word() == 2);
  // A point's packet names no net here (-1) and its net in auxNet.
  const unsigned origNet = in.Word();
  Check(origNet == (from.point != 0 ? 0xFFFFu : from.net));
  Check(in.Word() == to.net);
  const unsigned productLow = in.Byte();
  unsigned major, minor;
  VersionNumbers(c.version, major, minor);
  Check(in.Byte() == (major & 0xFF));
  std::string password(c.password);
  password.resize(8, '\0');
  Check(in.Fixed(8) == password);
  Check(in.Word() == from.zone);  // qOrigZone
  Check(in.Word() == to.zone);    // qDestZone
  Check(in.Word() == (from.point != 0 ? from.net : 0u));  // auxNet
  const unsigned validationCopy = in.Word();
  const unsigned productHigh = in.Byte();
  Check((productHigh << 8 | productLow) == 0x00FE);
  Check(in.Byte() == (minor & 0xFF));
  const unsigned capability = in.Word();
  Check(validationCopy == ((capability & 0xFF) << 8 | capability >> 8));
  Check(capability & 1);  // type 2+
  Check(in.Word() == from.zone);
  Check(in.Word() == to.zone);
  Check(in.Word() == from.point);
  Check(in.Word() == to.point);
  in.Fixed(4);  // product data
}

std::vector<std::string_view> TextLines(std::string_view text) {
  Check(text.empty() || text.back() == '\r');
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t cr = text.find('\r', at);
    lines.push_back(text.substr(at, cr - at));
    at = cr + 1;
  }
  return lines;
}

// One packed message: its header, then the text's lines in FTS-0004's
// order; returns the listing's part it carries.
std::string ReadMessage(PacketReader& in, const PacketContext& c,
                        const Civil& t, std::size_t index, std::size_t count) {
  Check(in.Word() == c.origin.node);
  Check(in.Word() == c.destination.node);
  Check(in.Word() == c.origin.net);
  Check(in.Word() == c.destination.net);
  Check(in.Word() == 0);  // attributes: no private, no crash
  in.Word();              // cost
  std::string_view date = in.Fixed(20);
  Check(date.back() == '\0' && date.substr(0, 19) == MessageDate(t));
  Check(in.String(36) == "All");
  Check(in.String(36) == FieldText(c.sysopName, 35));
  std::string part =
      count > 1 ? " (" + Decimal(unsigned(index + 1)) + "/" + Decimal(unsigned(count)) + ")"
                : "";
  std::string subject = "New files on " + FieldText(c.boardName, 71);
  subject.resize(std::min(subject.size(), 71 - part.size()));
  Check(in.String(72) == subject + part);

  std::string_view text = in.String(std::string_view::npos);
  Check(text.find('\n') == std::string_view::npos);
  std::vector<std::string_view> lines = TextLines(text);
  Check(lines.size() >= 9);
  const std::string address = AddressText(c.origin);
  Check(lines[0] == "AREA:" + std::string(c.echoTag));
  Check(lines[1] == "\x01MSGID: " + address + " " +
                        LowerHex8(c.firstSerial + static_cast<std::uint32_t>(index)));
  Check(lines[2] == "\x01PID: qxlst " + std::string(c.version));
  Check(lines[3] == "\x01" "CHRS: CP437 2");
  Check(lines[4] == "\x01TZUTC: " + TzutcText(c.utcOffsetMinutes));
  const std::size_t n = lines.size();
  Check(lines[n - 4] == "--- qxlst " + std::string(c.version));
  const std::string tail = " (" + address + ")";
  std::string_view origin = lines[n - 3];
  Check(origin.size() <= 79 && origin.starts_with(" * Origin: ") &&
        origin.ends_with(tail));
  Check(origin.substr(11, origin.size() - 11 - tail.size()) ==
        FieldText(c.boardName, 79 - 11 - tail.size()));
  // The two systems' net/node, lowest first, each once.
  FtnAddress low = c.origin, high = c.destination;
  if (high.net < low.net || (high.net == low.net && high.node < low.node)) {
    std::swap(low, high);
  }
  std::string seenBy = "SEEN-BY: " + Decimal(low.net) + "/" + Decimal(low.node);
  if (low.net != high.net || low.node != high.node) {
    seenBy += " " + Decimal(high.net) + "/" + Decimal(high.node);
  }
  Check(lines[n - 2] == seenBy);
  Check(lines[n - 1] == "\x01PATH: " + Decimal(c.origin.net) + "/" +
                            Decimal(c.origin.node));
  std::string body;
  for (std::size_t i = 5; i < n - 4; ++i) {
    Check(!lines[i].starts_with('\x01') && !lines[i].starts_with("SEEN-BY:"));
    body += std::string(lines[i]) + '\r';
  }
  return body;
}

// ---- the context ---------------------------------------------------------

FtnAddress AddressFrom(fuzz::InputFields& in, bool point) {
  FtnAddress a;
  a.zone = std::max<std::uint16_t>(in.Word(), 1);
  a.net = std::min<std::uint16_t>(in.Word(), 65534);
  a.node = in.Word();
  a.point = point ? in.Word() : 0;
  return a;
}

std::string TagFrom(std::string_view bytes) {
  std::string tag;
  for (char c : bytes) {
    tag += kTagCharacters[static_cast<unsigned char>(c) % kTagCharacters.size()];
  }
  return tag.empty() ? "A" : tag;
}

// "1.60.0" or three numbers of the input.
std::string VersionFrom(fuzz::InputFields& in) {
  const std::uint8_t choice = in.Byte();
  if (choice == 0) return "1.60.0";
  return Decimal(choice) + "." + Decimal(in.Byte()) + "." + Decimal(in.Byte());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::InputFields in(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const std::uint8_t layout = in.Byte();
  PacketContext c;
  c.origin = AddressFrom(in, layout & 1);
  c.destination = layout & 2 ? AddressFrom(in, layout & 4) : c.origin;
  const std::string password(in.Counted(8));
  const std::string tag = TagFrom(in.Counted(35));
  const std::string board(in.Counted(30));
  const std::string sysop(in.Counted(23));
  const std::string version = VersionFrom(in);
  c.password = password;
  c.echoTag = tag;
  c.boardName = board;
  c.sysopName = sysop;
  c.version = version;
  c.now = in.Long();
  c.utcOffsetMinutes = in.Word() % 1681 - 840;
  c.firstSerial = in.Long();
  std::string_view sizes = in.Counted(8);
  const int repeats = 1 + (layout >> 3 & 15) * (layout >> 3 & 15);
  std::string listing;
  const std::string_view once = in.Rest();
  // Past three messages' worth, but no further: the filter looks for a
  // line's end again in all it holds with each piece.
  for (int i = 0; i < repeats && listing.size() < 48000; ++i) listing += once;

  // The writer hands its filter pieces of any size; a piece may end
  // between a CR and its LF.
  AnnouncementText text;
  std::string out;
  std::size_t at = 0;
  for (std::size_t i = 0; at < listing.size(); ++i) {
    std::size_t piece = sizes.empty() ? listing.size()
                        : static_cast<unsigned char>(sizes[i % sizes.size()]);
    piece = piece >= 200 ? (piece - 199) * 1000 : piece + 1;
    text.Convert(std::string_view(listing).substr(at, piece), out);
    at += std::min(piece, listing.size() - at);
  }
  text.Finish(out);
  Check(out.empty());
  const std::string expected = AnnouncementByTheRules(listing);
  Check(text.text() == expected);

  const std::vector<std::string_view> pieces = PiecesByTheRules(expected);
  const std::vector<std::size_t> split = SplitAnnouncement(expected);
  Check(split.size() == pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) Check(split[i] == pieces[i].size());

  const std::string packet = BuildPacket(c, expected);
  PacketReader reader(packet);
  const Civil local = CivilOf(c.now + c.utcOffsetMinutes * 60LL);
  CheckHeader(reader, c, local);
  std::string carried;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Check(reader.Word() == 2);
    std::string body = ReadMessage(reader, c, local, i, pieces.size());
    Check(body == pieces[i]);
    carried += body;
  }
  Check(reader.Word() == 0 && reader.AtEnd());
  Check(carried == expected);

  const std::string name = PacketName(c.firstSerial);
  Check(name == LowerHex8(c.firstSerial) + ".pkt");
  Check(NextPacketName(name) == LowerHex8(c.firstSerial + 1) + ".pkt");
  return 0;
}
