// The web address of the folder that the board's web files are published
// in, as URL= gives it, and of the board's files, as DOWNLOAD= gives it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct WebAddress {
  std::string folder;  // the address, ending with "/"
  std::string host;    // lower-case, without a port
};

// The first rule that a value breaks, checked in this order.
enum class AddressFault {
  kNone,
  kScheme,         // not http:// or https://
  kUserPart,       // "name@" before the host
  kNoHost,
  kIpHost,         // an IPv4 or IPv6 address where a DNS name is needed
  kNonAsciiHost,
  kHostCharacter,  // other than letters, digits, "-" and "."
  kEmptyLabel,     // "a..b", ".a"
  kTrailingDot,
  kHyphenAtEdge,   // a label that begins or ends with "-"
  kLongHost,       // a label over 63 characters, or over 253 in all
  kPortForm,       // ":" without digits, or with other characters
  kPortRange,      // over 65535, or 0
  kQuery,
  kFragment,
  kPathBracket,    // "[" or "]" past the host
  kNonAsciiPath,
  kPathCharacter,  // a blank, a control byte, " < > \ ^ ` { | }
  kPercent,        // "%" without two hexadecimal digits
};

// Whether the host may be an IP address: the feed's ids need a DNS name,
// a link to a file need not.
enum class IpHost { kRefused, kAllowed };

// The address when value is an http or https address whose host is a DNS
// name (or, when ipHost allows it, an IP address) and which holds nothing
// a feed could not carry as it stands; otherwise the first rule it breaks.
// A missing final "/" is added, since the folder's files are named after
// it.
struct WebAddressCheck {
  std::optional<WebAddress> address;
  AddressFault fault = AddressFault::kNone;
};
WebAddressCheck CheckWebAddress(std::string_view value, IpHost ipHost);

// The address when it breaks no rule with IpHost::kRefused.
std::optional<WebAddress> ParseWebAddress(std::string_view value);

// The rule, and why it is one, as a sysop reads it after "is refused: ";
// empty for kNone.
std::string_view WhyRefused(AddressFault fault);

// The address of tonight's files, with "{area}" and "{file}" standing for
// each file's area and name.
struct DownloadAddress {
  std::string pattern;  // as given
};
inline constexpr std::string_view kAreaField = "{area}";
inline constexpr std::string_view kFileField = "{file}";

// The pattern when value, with a name in place of each field, is an
// address as CheckWebAddress takes it with IpHost::kAllowed, and has
// "{file}" in its path (and the fields nowhere else); nothing otherwise.
std::optional<DownloadAddress> ParseDownloadAddress(std::string_view value);

// Appends the address of one file: the pattern with each field replaced
// by the area's or the file's name, CP437 as the web text reads it, in
// UTF-8 and percent-encoded. The result is ASCII and holds no quote.
void AppendFileAddress(std::string& out, const DownloadAddress& download,
                       std::string_view areaCp437, std::string_view fileCp437);

// Appends bytes with every one but RFC 3986's unreserved characters as
// %XX, so that any name can stand in a URI.
void AppendPercentEncoded(std::string& out, std::string_view bytes);

// The address of the file that path names in the folder: its last name's
// bytes percent-encoded as they stand, so that it names the file written.
std::string AddressInFolder(const WebAddress& site, std::string_view path);
