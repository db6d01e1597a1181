// The echomail announcement in-process: a listing's bytes through the
// announcement text in pieces of the input's sizes, the split into
// messages, and the packet read back by FTS-0001 with the type 2+ header
// of FSC-0048 and the echomail lines of FTS-0004, FTS-0009 and FSC-0054,
// every rule written out here. The input: a byte of layout, the board's
// and the uplink's addresses, password, tag, board and sysop names, the
// version, the time, its offset, the first serial, the pieces' sizes, a
// byte that asks for a subject and an origin text and these, then the
// listing's bytes (repeated, so that long announcements split).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "view/echomail_packet.h"
#include "view/ftn_address.h"

namespace {

// A finding names the rule's line, since the checks are inlined.
void Check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "echomail_packet: check at line %d failed\n", line);
  std::abort();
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

// A byte of the text as a caller's screen may show it: NUL, LF, TAB and
// CR blank, FTS-0001's soft CR 0x8D an "i", the other control bytes dots.
char Shown(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  if (b == 0 || b == '\n' || b == '\t' || b == '\r') return ' ';
  if (b == 0x8D) return 'i';
  return b < 0x20 ? '.' : c;
}

// What a reader or tosser takes for its own at a line's start, in either
// case.
bool StartsAsTheirs(std::string_view line) {
  for (std::string_view start : {"SEEN-BY:", "---", " * Origin:", "AREA:", "PATH:"}) {
    if (line.size() < start.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < start.size() && same; ++i) {
      const char a = line[i] >= 'a' && line[i] <= 'z' ? line[i] - 32 : line[i];
      const char b = start[i] >= 'a' && start[i] <= 'z' ? start[i] - 32 : start[i];
      same = a == b;
    }
    if (same) return true;
  }
  return false;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A line of at most 79 columns stays; a wider one is broken at its last
// blank within the first 80 columns past its own indent, the blanks on
// both sides going, or cut at column 79 without one; what is left is
// indented by 18 and broken the same way.
void WrappedInto(std::string line, std::string& text) {
  std::string indent;
  while (indent.size() + line.size() > 79) {
    const std::size_t columns = 80 - indent.size();  // its share of 80
    const std::size_t firstText = line.find_first_not_of(' ');
    std::size_t blank = std::string::npos;
    for (std::size_t i = firstText + 1; i < columns && i < line.size(); ++i) {
      if (line[i] == ' ') blank = i;
    }
    std::string head, rest;
    if (blank == std::string::npos) {
      head = line.substr(0, columns - 1);
      rest = line.substr(columns - 1);
    } else {
      head = WithoutTrailingBlanks(line.substr(0, blank));
      rest = line.substr(blank);
    }
    text += indent + head + '\r';
    line = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
    indent.assign(18, ' ');
  }
  text += indent + line + '\r';
}

// Each line without its codes, its bytes shown, a blank before one that a
// reader or tosser would read as its own, without trailing blanks, broken
// to 79 columns, each piece ended by CR; sizes gets each listing line's
// share of the text.
std::string AnnouncementByTheRules(std::string_view listing,
                                   std::vector<std::size_t>& sizes) {
  std::string text;
  for (std::string_view line : ListingLines(listing)) {
    const std::size_t before = text.size();
    const std::string plain = WithoutCodes(line);
    std::string shown;
    for (char c : plain) shown += Shown(c);
    if (plain.starts_with('\x01') || StartsAsTheirs(shown)) shown.insert(0, 1, ' ');
    WrappedInto(WithoutTrailingBlanks(shown), text);
    sizes.push_back(text.size() - before);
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

// Characters of UTF-8 for the input's names: some that CP437 has, some
// it lacks, "ì" (0x8D there), "☺" (whose CP437 byte is a control byte).
constexpr std::string_view kCharacters[] = {
    "\xC3\xA9", "\xC3\x85", "\xC3\xAC", "\xC3\xBC", "\xC3\xA6", "\xC3\x9F",
    "\xC2\xA3", "\xC2\xB0", "\xC2\xA0", "\xC3\xB8", "\xC3\x98", "\xCE\xA3",
    "\xE2\x96\x91", "\xE2\x96\x88", "\xE2\x89\xA1", "\xE2\x82\xAC",
    "\xE2\x98\xBA", "\xE2\x8C\x82", "\xF0\x9F\x98\x80"};

// A name from the input: ASCII bytes as they are, characters of UTF-8,
// a character's first bytes only, single bytes above 0x7F (CP437's, or
// what no UTF-8 holds), and colour codes.
std::string NameFrom(std::string_view bytes) {
  constexpr std::size_t count = std::size(kCharacters);
  std::string name;
  for (char byte : bytes) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      name += byte;
    } else if (b == 0xDE) {
      name += "@0E@";
    } else if (b == 0xDF) {
      name += "@CLS@";
    } else if (b < 0xE0) {
      name += kCharacters[(b - 0x80) % count];
    } else if (b < 0xF0) {
      const std::string_view whole = kCharacters[12 + (b & 7) % (count - 12)];
      name += whole.substr(0, b & 8 ? 1 : whole.size() - 1);
    } else {
      name += "\x80\x85\x8A\x8D\xA9\xBF\xC0\xC1\xC3\xE0\xE2\xED\xF0\xF4\xF8\xFD"[b & 15];
    }
  }
  return name;
}

// What CP437's bytes 0x80 to 0xFF show, in Unicode; 0x7F shows "⌂".
constexpr char32_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

char Cp437Of(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c == 0x2302) return '\x7F';
  for (std::size_t i = 0; i < 128; ++i) {
    if (kCp437High[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The text as CP437 when it is well-formed UTF-8 (no overlong form, no
// surrogate, nothing past U+10FFFF) with a byte above 0x7F; nothing
// otherwise.
std::optional<std::string> AsCp437(std::string_view text) {
  std::string cp437;
  bool high = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    char32_t c = lead, least = 0;
    if (lead >= 0x80) {
      high = true;
      if ((lead & 0xE0) == 0xC0) more = 1, c = lead & 0x1F, least = 0x80;
      else if ((lead & 0xF0) == 0xE0) more = 2, c = lead & 0x0F, least = 0x800;
      else if ((lead & 0xF8) == 0xF0) more = 3, c = lead & 0x07, least = 0x10000;
      else return std::nullopt;
    }
    if (text.size() - i <= more) return std::nullopt;
    for (std::size_t k = 1; k <= more; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if (next < 0x80 || next > 0xBF) return std::nullopt;
      c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      return std::nullopt;
    }
    cp437 += Cp437Of(c);
    i += more + 1;
  }
  if (!high) return std::nullopt;
  return cp437;
}

// A header value as the packet carries it: its colour codes gone; UTF-8
// made CP437, also when the value ends inside a character (a key's
// length cut it), which then goes; otherwise its bytes taken as CP437;
// each byte then shown as the message text's are.
std::string FieldText(std::string_view value) {
  const std::string plain = WithoutCodes(value);
  std::optional<std::string> cp437 = AsCp437(plain);
  // A character's first bytes: a lead byte that announces more
  // continuation bytes (10xxxxxx) than follow it to the end.
  for (std::size_t first = 1; !cp437 && first <= 3 && first <= plain.size(); ++first) {
    const unsigned char lead = static_cast<unsigned char>(plain[plain.size() - first]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length > first) {
      cp437 = AsCp437(std::string_view(plain).substr(0, plain.size() - first));
      break;
    }
    if ((lead & 0xC0) != 0x80) break;
  }
  std::string field = cp437 ? *cp437 : plain;
  for (char& c : field) c = Shown(c);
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
  Check(in.String(36) == FieldText(c.sysopName).substr(0, 35));
  std::string part =
      count > 1 ? " (" + Decimal(unsigned(index + 1)) + "/" + Decimal(unsigned(count)) + ")"
                : "";
  std::string subject = c.subject.empty() ? "New files on " + FieldText(c.boardName)
                                          : FieldText(c.subject);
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
        FieldText(c.originText.empty() ? c.boardName : c.originText)
            .substr(0, 79 - 11 - tail.size()));
  // The two systems' net/node, lowest first, each once; an uplink of
  // another zone is not named, since a tosser reads a net/node as of its
  // own zone.
  FtnAddress low = c.origin;
  FtnAddress high = c.destination.zone == c.origin.zone ? c.destination : c.origin;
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
    Check(lines[i].size() <= 79 && !lines[i].starts_with('\x01') &&
          !StartsAsTheirs(lines[i]));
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
  const std::string board = NameFrom(in.Counted(30));
  const std::string sysop = NameFrom(in.Counted(23));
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
  // SUBJECT= and ORIGIN=, where a byte of the input asks for them.
  const std::uint8_t words = in.Byte();
  const std::string subject = words & 1 ? NameFrom(in.Counted(80)) : "";
  const std::string originText = words & 2 ? NameFrom(in.Counted(80)) : "";
  c.subject = subject;
  c.originText = originText;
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
  std::vector<std::size_t> lineSizes;
  const std::string expected = AnnouncementByTheRules(listing, lineSizes);
  Check(text.text() == expected);

  const std::vector<std::string_view> pieces = PiecesByTheRules(expected);
  const std::vector<std::size_t> split = SplitAnnouncement(expected);
  Check(split.size() == pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) Check(split[i] == pieces[i].size());
  // Without the walk's marks every listing line stands alone outside the
  // areas: messages of whole listing lines (with all the message lines a
  // wide one makes) of at most 16000 bytes, a longer one alone.
  std::vector<std::size_t> messages{0};
  for (std::size_t size : lineSizes) {
    if (messages.back() > 0 && messages.back() + size > 16000) messages.push_back(0);
    messages.back() += size;
  }
  const std::vector<AnnouncementPart>& parts = text.parts();
  Check(parts.size() == messages.size());
  for (std::size_t i = 0, start = 0; i < parts.size(); start += messages[i++]) {
    Check(parts[i].start == start && parts[i].size == messages[i] &&
          parts[i].continuedHeader.empty());
  }

  // The packet of the text alone, and of the filter's own messages.
  const Civil local = CivilOf(c.now + c.utcOffsetMinutes * 60LL);
  auto readPacket = [&](std::string_view packet,
                        const std::vector<std::size_t>& sizes) {
    PacketReader reader(packet);
    CheckHeader(reader, c, local);
    std::size_t at = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      Check(reader.Word() == 2);
      Check(ReadMessage(reader, c, local, i, sizes.size()) ==
            expected.substr(at, sizes[i]));
      at += sizes[i];
    }
    Check(reader.Word() == 0 && reader.AtEnd());
    Check(at == expected.size());
  };
  std::vector<std::size_t> pieceSizes;
  for (std::string_view piece : pieces) pieceSizes.push_back(piece.size());
  readPacket(BuildPacket(c, expected), pieceSizes);
  readPacket(BuildPacket(c, expected, parts), messages);

  const std::string name = PacketName(c.firstSerial);
  Check(name == LowerHex8(c.firstSerial) + ".pkt");
  Check(NextPacketName(name) == LowerHex8(c.firstSerial + 1) + ".pkt");
  return 0;
}
