#include "view/web_address.h"

#include <algorithm>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) {
  return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}
bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z');
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

// A host name as DNS has it: dot-separated labels of letters, digits and
// inner hyphens, at most 63 characters each and 253 in all. A name whose
// last label is all digits is an IPv4 address, which a tag URI cannot use.
bool IsDnsName(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  std::string_view lastLabel;
  // Past a dot there is always a label, so that "a.." has an empty one.
  for (;;) {
    std::size_t dot = host.find('.');
    std::string_view label = host.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' ||
        label.back() == '-') {
      return false;
    }
    for (char c : label) {
      if (!IsLetterOrDigit(c) && c != '-') return false;
    }
    lastLabel = label;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return !std::all_of(lastLabel.begin(), lastLabel.end(), IsDigit);
}

// The path may hold what an IRI's path holds in ASCII; a "%" starts an
// escape of two hexadecimal digits.
bool IsPlainPath(std::string_view path) {
  constexpr std::string_view kRefused = " \"<>\\^`{|}?#";
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c <= 0x20 || c >= 0x7F || kRefused.find(path[i]) != std::string_view::npos) {
      return false;
    }
    if (c == '%' && (i + 2 >= path.size() || !IsHex(path[i + 1]) ||
                     !IsHex(path[i + 2]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<WebAddress> ParseWebAddress(std::string_view value) {
  std::size_t schemeEnd = 0;
  if (StartsWithNoCase(value, "https://")) {
    schemeEnd = 8;
  } else if (StartsWithNoCase(value, "http://")) {
    schemeEnd = 7;
  } else {
    return std::nullopt;
  }
  std::string_view rest = value.substr(schemeEnd);
  std::size_t authorityEnd = std::min(rest.find('/'), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view path = rest.substr(authorityEnd);
  std::string_view host = authority;
  if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), IsDigit)) {
      return std::nullopt;
    }
    host = authority.substr(0, colon);
  }
  if (!IsDnsName(host) || !IsPlainPath(path)) return std::nullopt;

  WebAddress address;
  address.folder.assign(value);
  if (path.empty() || path.back() != '/') address.folder += '/';
  if (host.back() == '.') host.remove_suffix(1);
  for (char c : host) address.host += Lower(c);
  return address;
}
