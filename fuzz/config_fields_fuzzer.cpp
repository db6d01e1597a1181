// The configuration's fields of a form, each against its rules written out
// here: URL= (http or https, a DNS host, an optional port, a path a feed
// can carry, ended with "/"), ADDRESS= and UPLINK= (zone:net/node.point
// parsed and formatted back), the echo tag, the upload date column and
// the URL as a DOWNLOAD= pattern. The input: a byte choosing for each
// field its bytes as they come or mapped onto the characters its form is
// made of, then four counted values, an address of five words to format,
// and where the pattern's fields go and the names they take.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "listing/upload_date.h"
#include "view/ftn_address.h"
#include "view/web_address.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool Hex(char c) { return Digit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

std::string Mapped(std::string_view bytes, std::string_view alphabet) {
  std::string text;
  for (char c : bytes) {
    text += alphabet[static_cast<unsigned char>(c) % alphabet.size()];
  }
  return text;
}

std::string LowerCase(std::string_view text) {
  std::string lower;
  for (char c : text) lower += Lower(c);
  return lower;
}

// ---- URL= ------------------------------------------------------------------

// RFC 1035's names as hosts have them: labels of letters, digits and inner
// hyphens, 1 to 63 each, 253 in all, and no final dot, which would stay in
// the feed's ids; a last label of digits only is an IPv4 address, not a
// name.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  bool lastAllDigits = false;
  for (std::size_t start = 0; start <= host.size();) {
    std::size_t end = std::min(host.find('.', start), host.size());
    std::string_view label = host.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' ||
        label.back() == '-') {
      return false;
    }
    lastAllDigits = true;
    for (char c : label) {
      if (!Letter(c) && !Digit(c) && c != '-') return false;
      lastAllDigits = lastAllDigits && Digit(c);
    }
    start = end + 1;
  }
  return !lastAllDigits;
}

// Printable ASCII but what a feed's attribute or an IRI cannot hold as it
// stands, and "%" only before two hex digits.
bool IsFeedPath(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c <= ' ' || c > '~' || std::string_view(" \"<>\\^`{|}?#[]").find(c) !=
                                   std::string_view::npos) {
      return false;
    }
    if (c == '%' && !(i + 2 < path.size() && Hex(path[i + 1]) && Hex(path[i + 2]))) {
      return false;
    }
  }
  return true;
}

std::optional<WebAddress> UrlByTheRules(std::string_view value) {
  std::string_view rest;
  if (LowerCase(value.substr(0, 8)) == "https://") {
    rest = value.substr(8);
  } else if (LowerCase(value.substr(0, 7)) == "http://") {
    rest = value.substr(7);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view host = rest.substr(0, slash);
  const std::string_view path = rest.substr(slash);
  // RFC 3986's port is digits; a TCP port's is 1 to 65535.
  if (std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    if (port.empty()) return std::nullopt;
    for (char c : port) {
      if (!Digit(c)) return std::nullopt;
    }
    const std::size_t zeros = std::min(port.find_first_not_of('0'), port.size());
    if (port.size() - zeros > 5 || std::stoi(std::string(port)) < 1 ||
        std::stoi(std::string(port)) > 65535) {
      return std::nullopt;
    }
    host = host.substr(0, colon);
  }
  if (!IsHostName(host) || !IsFeedPath(path)) return std::nullopt;
  WebAddress address;
  address.folder = std::string(value) + (path.ends_with('/') ? "" : "/");
  address.host = LowerCase(host);
  return address;
}

void CheckUrl(std::string_view value) {
  const std::optional<WebAddress> parsed = ParseWebAddress(value);
  const std::optional<WebAddress> expected = UrlByTheRules(value);
  Check(parsed.has_value() == expected.has_value());
  if (!parsed) return;
  Check(parsed->folder == expected->folder && parsed->host == expected->host);
  // What the feed then writes: an absolute folder of printable ASCII.
  Check(parsed->folder.ends_with('/'));
  for (char c : parsed->folder) Check(c > ' ' && c <= '~');
  Check(LowerCase(parsed->folder).find("://" + parsed->host) != std::string::npos);
}

// A DOWNLOAD= pattern of the URL with fields in it: the address it gives
// any file is an address as URL= takes it with any host, in printable
// ASCII, which the feed and the JSON write unescaped.
void CheckDownload(std::string_view url, std::string_view area,
                   std::string_view file) {
  const std::optional<DownloadAddress> download = ParseDownloadAddress(url);
  if (!download) return;
  Check(url.find("{file}") != std::string_view::npos);
  std::string address;
  AppendFileAddress(address, *download, area, file);
  for (char c : address) Check(c > ' ' && c <= '~' && c != '"' && c != '\\');
  Check(CheckWebAddress(address, IpHost::kAllowed).address.has_value());
}

// ---- ADDRESS= and UPLINK= ----------------------------------------------------

// A decimal number of 1 to 5 digits, up to max, off the front of text.
std::optional<unsigned> Number(std::string_view& text, unsigned max) {
  std::size_t digits = 0;
  while (digits < text.size() && Digit(text[digits])) ++digits;
  if (digits == 0 || digits > 5) return std::nullopt;
  const unsigned value = static_cast<unsigned>(std::stoul(std::string(text.substr(0, digits))));
  text.remove_prefix(digits);
  if (value > max) return std::nullopt;
  return value;
}

bool Take(std::string_view& text, char c) {
  if (!text.starts_with(c)) return false;
  text.remove_prefix(1);
  return true;
}

// zone:net/node or zone:net/node.point; zones from 1, and net 65535 is
// none, since a point's packet says so with it.
std::optional<FtnAddress> AddressByTheRules(std::string_view text) {
  FtnAddress a;
  auto zone = Number(text, 65535);
  if (!zone || *zone == 0 || !Take(text, ':')) return std::nullopt;
  auto net = Number(text, 65534);
  if (!net || !Take(text, '/')) return std::nullopt;
  auto node = Number(text, 65535);
  if (!node) return std::nullopt;
  a.zone = static_cast<std::uint16_t>(*zone);
  a.net = static_cast<std::uint16_t>(*net);
  a.node = static_cast<std::uint16_t>(*node);
  if (Take(text, '.')) {
    auto point = Number(text, 65535);
    if (!point) return std::nullopt;
    a.point = static_cast<std::uint16_t>(*point);
  }
  if (!text.empty()) return std::nullopt;
  return a;
}

std::string AddressText(const FtnAddress& a) {
  std::string text = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                     std::to_string(a.node);
  return a.point == 0 ? text : text + "." + std::to_string(a.point);
}

void CheckAddressText(std::string_view value) {
  const std::optional<FtnAddress> parsed = ParseFtnAddress(value);
  const std::optional<FtnAddress> expected = AddressByTheRules(value);
  Check(parsed.has_value() == expected.has_value());
  if (!parsed) return;
  Check(*parsed == *expected);
  Check(FormatFtnAddress(*parsed) == AddressText(*parsed));
  Check(ParseFtnAddress(FormatFtnAddress(*parsed)) == parsed);
}

// Any address that ADDRESS= can give, formatted and parsed back.
void CheckAddress(FtnAddress a) {
  a.zone = std::max<std::uint16_t>(a.zone, 1);
  a.net = std::min<std::uint16_t>(a.net, 65534);
  const std::string text = FormatFtnAddress(a);
  Check(text == AddressText(a));
  Check(ParseFtnAddress(text) == a);
  Check(FormatNetNode(a) == std::to_string(a.net) + "/" + std::to_string(a.node));
}

// ---- the echo tag ----------------------------------------------------------

bool TagByTheRules(std::string_view tag) {
  if (tag.empty() || tag.size() > 35) return false;
  for (char c : tag) {
    if (!Letter(c) && !Digit(c) && std::string_view("._-!").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// ---- the upload date -------------------------------------------------------

// Whether text holds at `at` the shape ("9" a digit) with no digit on
// either side.
bool Shaped(std::string_view text, std::size_t at, std::string_view shape) {
  if (at + shape.size() > text.size()) return false;
  if (at > 0 && Digit(text[at - 1])) return false;
  if (at + shape.size() < text.size() && Digit(text[at + shape.size()])) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9' ? !Digit(text[at + i]) : text[at + i] != shape[i]) return false;
  }
  return true;
}

int Digits(std::string_view text, std::size_t at, std::size_t count) {
  return std::stoi(std::string(text.substr(at, count)));
}

bool IsCalendarDay(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int length = month == 2 ? (leap ? 29 : 28)
                     : month == 4 || month == 6 || month == 9 || month == 11 ? 30
                                                                             : 31;
  return day <= length;
}

// The first YYYY-MM-DD or MM-DD-YY (DD-MM-YY day first; 80-99 the 1900s,
// 00-79 the 2000s); nothing when that first one is no day of the calendar,
// year 0000 among them.
std::optional<UploadDate> DateByTheRules(std::string_view text,
                                         bool dayFirst) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    UploadDate date;
    if (Shaped(text, i, "9999-99-99")) {
      date = {Digits(text, i, 4), Digits(text, i + 5, 2), Digits(text, i + 8, 2)};
    } else if (Shaped(text, i, "99-99-99")) {
      const int year = Digits(text, i + 6, 2);
      date = {year >= 80 ? 1900 + year : 2000 + year, Digits(text, i, 2),
              Digits(text, i + 3, 2)};
      if (dayFirst) std::swap(date.month, date.day);
    } else {
      continue;
    }
    if (date.year == 0 || !IsCalendarDay(date.year, date.month, date.day)) {
      return std::nullopt;
    }
    return date;
  }
  return std::nullopt;
}

std::string Padded(int value, std::size_t width) {
  std::string text = std::to_string(value);
  return std::string(width - std::min(width, text.size()), '0') + text;
}

void CheckDate(std::string_view columns) {
  Check(ReadUploadDate(columns, DateOrder::kDayFirst) ==
        DateByTheRules(columns, true));
  const std::optional<UploadDate> read = ReadUploadDate(columns);
  const std::optional<UploadDate> expected = DateByTheRules(columns, false);
  Check(read == expected);
  if (!read) return;
  const std::string iso =
      Padded(read->year, 4) + "-" + Padded(read->month, 2) + "-" + Padded(read->day, 2);
  Check(IsoDate(*read) == iso);
  Check(ReadUploadDate(" " + iso) == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::InputFields in(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const std::uint8_t mapped = in.Byte();
  auto field = [&](std::size_t limit, int bit, std::string_view alphabet) {
    std::string_view bytes = in.Counted(limit);
    return mapped & (1 << bit) ? Mapped(bytes, alphabet) : std::string(bytes);
  };
  // A scheme from the input's choice, so that hosts and ports are reached.
  static constexpr std::string_view kSchemes[] = {"https://", "http://", "HTTP://",
                                                  "hTtPs://", "ftp://", ""};
  const std::string url =
      std::string(kSchemes[(mapped >> 4 & 7) % std::size(kSchemes)]) +
      field(250, 0, "abcXYZ09-.-.:/%%?#@ \"<>\\^`{|}~\x7f\x80\x01");
  CheckUrl(url);
  CheckAddressText(field(40, 1, "0123456789:/.:/.0 x-+"));
  const std::string tag = field(40, 2, "AZaz09._-!!$ /\x8e");
  Check(IsEchoTag(tag) == TagByTheRules(tag));
  CheckDate(field(40, 3, "0123456789-- /.:"));
  FtnAddress address;
  address.zone = in.Word();
  address.net = in.Word();
  address.node = in.Word();
  address.point = in.Word();
  CheckAddress(address);
  // The URL again as a pattern, its fields where the input puts them.
  std::string pattern = url;
  const std::uint8_t at = in.Byte();
  pattern.insert(std::min<std::size_t>(at, pattern.size()),
                 at & 1 ? "{area}/{file}" : "{file}");
  CheckDownload(pattern, in.Counted(30), in.Counted(12));
  return 0;
}
