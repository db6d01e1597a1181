#include "view/web_address.h"

#include <algorithm>

#include "support/cp437.h"
#include "support/path_facts.h"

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

// Four numbers up to 255, without leading zeros, which some resolvers
// read as octal.
bool IsIpv4Address(std::string_view host) {
  for (int part = 0; part < 4; ++part) {
    std::size_t dot = host.find('.');
    if ((part < 3) == (dot == std::string_view::npos)) return false;
    std::string_view number = host.substr(0, dot);
    if (number.empty() || number.size() > 3 ||
        !std::all_of(number.begin(), number.end(), IsDigit) ||
        (number.size() > 1 && number.front() == '0') ||
        std::stoi(std::string(number)) > 255) {
      return false;
    }
    host.remove_prefix(part < 3 ? dot + 1 : host.size());
  }
  return true;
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

std::optional<WebAddress> ParseWebAddress(std::string_view value,
                                          HostRule rule) {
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
  const bool hostAllowed = IsDnsName(host) || (rule == HostRule::kDnsNameOrIp &&
                                               IsIpv4Address(host));
  if (!hostAllowed || !IsPlainPath(path)) return std::nullopt;

  WebAddress address;
  address.folder.assign(value);
  if (path.empty() || path.back() != '/') address.folder += '/';
  if (host.back() == '.') host.remove_suffix(1);
  for (char c : host) address.host += Lower(c);
  return address;
}

std::optional<DownloadAddress> ParseDownloadAddress(std::string_view value) {
  // A field in the host would let a file's name choose the server.
  const std::size_t hostStart = value.find("://");
  if (hostStart == std::string_view::npos ||
      value.find('{') < value.find('/', hostStart + 3)) {
    return std::nullopt;
  }
  std::string sample;
  bool namesTheFile = false;
  for (std::size_t i = 0; i < value.size();) {
    std::string_view rest = value.substr(i);
    // No hexadecimal digit: a "%" must have its own two.
    if (rest.starts_with(kAreaField)) {
      sample += '-';
      i += kAreaField.size();
    } else if (rest.starts_with(kFileField)) {
      sample += '-';
      i += kFileField.size();
      namesTheFile = true;
    } else {
      sample += value[i++];
    }
  }
  if (!namesTheFile || !ParseWebAddress(sample, HostRule::kDnsNameOrIp)) {
    return std::nullopt;
  }
  return DownloadAddress{std::string(value)};
}

void AppendFileAddress(std::string& out, const DownloadAddress& download,
                       std::string_view areaCp437, std::string_view fileCp437) {
  auto appendName = [&out](std::string_view cp437) {
    std::string utf8;
    for (char c : cp437) {
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<unsigned char>(c)));
    }
    AppendPercentEncoded(out, utf8);
  };
  std::string_view pattern = download.pattern;
  for (std::size_t brace;
       (brace = pattern.find('{')) != std::string_view::npos;) {
    out.append(pattern.substr(0, brace));
    pattern.remove_prefix(brace);
    // The pattern was parsed: a brace there begins a field.
    const bool area = pattern.starts_with(kAreaField);
    appendName(area ? areaCp437 : fileCp437);
    pattern.remove_prefix(area ? kAreaField.size() : kFileField.size());
  }
  out.append(pattern);
}

void AppendPercentEncoded(std::string& out, std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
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

std::string AddressInFolder(const WebAddress& site, std::string_view path) {
  std::string address = site.folder;
  AppendPercentEncoded(address, path.substr(FolderPrefixOf(path).size()));
  return address;
}
