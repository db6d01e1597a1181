// The web address of the folder that the board's web files are published
// in, as URL= gives it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct WebAddress {
  std::string folder;  // the address, ending with "/"
  std::string host;    // lower-case, without a port
};

// The address when value is an http or https address whose host is a DNS
// name (no IP address, no user part) and which holds nothing a feed could
// not carry as it stands (blanks, quotes, a query, a fragment, bytes
// outside ASCII); nothing otherwise. A missing final "/" is added, since
// the folder's files are named after it.
std::optional<WebAddress> ParseWebAddress(std::string_view value);
