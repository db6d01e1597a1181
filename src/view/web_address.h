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

// Whether a host may be an IPv4 address: the feed's ids need a DNS name,
// the addresses of the files do not.
enum class HostRule { kDnsName, kDnsNameOrIp };

// The address when value is an http or https address whose host is a DNS
// name (or, as rule allows, an IPv4 address; no user part) and which holds
// nothing a feed could not carry as it stands (blanks, quotes, a query, a
// fragment, bytes outside ASCII); nothing otherwise. A missing final "/"
// is added, since the folder's files are named after it.
std::optional<WebAddress> ParseWebAddress(std::string_view value,
                                          HostRule rule = HostRule::kDnsName);

// The address of tonight's files, with "{area}" and "{file}" standing for
// each file's area and name.
struct DownloadAddress {
  std::string pattern;  // as given
};
inline constexpr std::string_view kAreaField = "{area}";
inline constexpr std::string_view kFileField = "{file}";

// The pattern when value, with a name in place of each field, is an
// address as ParseWebAddress takes it with any host, and has "{file}" in
// its path (and the fields nowhere else); nothing otherwise.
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
