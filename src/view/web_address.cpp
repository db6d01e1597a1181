/*
 * Checks web addresses against an ordered list of faults, and builds the addresses of single files
 * from the ones accepted. CheckWebAddress cuts the value into scheme, host, port and path, hands
 * each part after the scheme to its own checker and returns the first fault found.
 * ParseDownloadAddress runs the same check on a sample with its fields filled in, and
 * AppendFileAddress relies on that when it later replaces the fields. Names put into an address go
 * through AppendPercentEncoded, so their bytes cannot change its structure.
 */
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
bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }
// True for empty text too, so callers rule that out themselves where it matters.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

// Four numbers up to 255, as "192.168.1.10".
bool IsIpv4(std::string_view host) {
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = host.find('.');
    const std::string_view number = host.substr(0, dot);
    // The length is checked before std::stoi runs, so the conversion cannot overflow and throw.
    if (number.empty() || number.size() > 3 || !AllDigits(number) ||
        std::stoi(std::string(number)) > 255) {
      return false;
    }
    // The first three numbers need a dot after them and the fourth must have none: "1.2.3" fails
    // at part 2, "1.2.3.4.5" at part 3.
    if ((dot == std::string_view::npos) != (part == 3)) return false;
    if (dot != std::string_view::npos) host.remove_prefix(dot + 1);
  }
  return true;
}

// A host name as DNS has it: dot-separated labels of letters, digits and
// inner hyphens, at most 63 characters each and 253 in all. A name whose
// last label is all digits is an IPv4 address, which a tag URI cannot use.
AddressFault FaultOfHost(std::string_view host, IpHost ipHost) {
  if (host.empty()) return AddressFault::kNoHost;
  // Tested ahead of the character loop, which would refuse these bytes as well but with a less
  // helpful reason.
  if (!std::all_of(host.begin(), host.end(), IsAscii)) {
    return AddressFault::kNonAsciiHost;
  }
  for (char c : host) {
    if (!IsLetterOrDigit(c) && c != '-' && c != '.') {
      return AddressFault::kHostCharacter;
    }
  }
  // A trailing dot would stay in every id and link.
  if (host.back() == '.') {
    // "a.." counts as an empty label; "a." and a lone "." count as a trailing dot.
    return host.size() > 1 && host[host.size() - 2] == '.'
               ? AddressFault::kEmptyLabel
               : AddressFault::kTrailingDot;
  }
  // Together with the trailing dot test this leaves no label empty, which the front() and back()
  // calls in the loop below depend on.
  if (host.front() == '.' || host.find("..") != std::string_view::npos) {
    return AddressFault::kEmptyLabel;
  }
  if (host.size() > 253) return AddressFault::kLongHost;
  std::string_view lastLabel;
  for (std::string_view rest = host;;) {
    const std::size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.front() == '-' || label.back() == '-') {
      return AddressFault::kHyphenAtEdge;
    }
    if (label.size() > 63) return AddressFault::kLongHost;
    lastLabel = label;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  // A last label with any non-digit makes the host a name: "10.example" passes, while "1.2.3" goes
  // on to the address tests. Where addresses are allowed, all four numbers must be there; where
  // they are not, even the incomplete form is reported as an IP address.
  if (!AllDigits(lastLabel)) return AddressFault::kNone;
  if (ipHost == IpHost::kAllowed && IsIpv4(host)) return AddressFault::kNone;
  return ipHost == IpHost::kAllowed ? AddressFault::kHostCharacter
                                    : AddressFault::kIpHost;
}

// "[...]" of hexadecimal digits, ":" and "." (an IPv6 address, perhaps
// ending in IPv4 form).
bool IsIpv6Literal(std::string_view host) {
  // The shortest form that can pass is "[::]", four characters.
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') {
    return false;
  }
  const std::string_view inside = host.substr(1, host.size() - 2);
  return inside.find(':') != std::string_view::npos &&
         std::all_of(inside.begin(), inside.end(), [](char c) {
           return IsHex(c) || c == ':' || c == '.';
         });
}

AddressFault FaultOfPort(std::string_view port) {
  if (port.empty() || !AllDigits(port)) return AddressFault::kPortForm;
  // Leading zeros do not count: "00080" has two digits here. For "000" the search finds nothing,
  // min turns npos into the size, and digits becomes 0, a range fault. At most five counted digits
  // keep std::stoi within int.
  const std::size_t digits = port.size() - std::min(port.find_first_not_of('0'),
                                                    port.size());
  if (digits == 0 || digits > 5 || std::stoi(std::string(port)) > 65535) {
    return AddressFault::kPortRange;
  }
  return AddressFault::kNone;
}

// The path may hold what an IRI's path holds in ASCII; a "%" starts an
// escape of two hexadecimal digits. "[" and "]" belong to an IPv6 host
// alone.
AddressFault FaultOfPath(std::string_view path) {
  // The path begins at the first "/", "?" or "#" after the host, so a query or fragment is found
  // here even when no "/" comes before it.
  if (path.find('?') != std::string_view::npos) return AddressFault::kQuery;
  if (path.find('#') != std::string_view::npos) return AddressFault::kFragment;
  if (path.find_first_of("[]") != std::string_view::npos) {
    return AddressFault::kPathBracket;
  }
  if (!std::all_of(path.begin(), path.end(), IsAscii)) {
    return AddressFault::kNonAsciiPath;
  }
  constexpr std::string_view kRefused = " \"<>\\^`{|}";
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c <= 0x20 || c == 0x7F || kRefused.find(path[i]) != std::string_view::npos) {
      return AddressFault::kPathCharacter;
    }
    // Both digits must lie inside the path: in a path ending with "%4", i + 2 equals the size and
    // the escape is refused.
    if (c == '%' && (i + 2 >= path.size() || !IsHex(path[i + 1]) ||
                     !IsHex(path[i + 2]))) {
      return AddressFault::kPercent;
    }
  }
  return AddressFault::kNone;
}

WebAddressCheck Refused(AddressFault fault) { return {std::nullopt, fault}; }

}  // namespace

WebAddressCheck CheckWebAddress(std::string_view value, IpHost ipHost) {
  std::size_t schemeEnd = 0;
  if (StartsWithNoCase(value, "https://")) {
    schemeEnd = 8;
  } else if (StartsWithNoCase(value, "http://")) {
    schemeEnd = 7;
  } else {
    return Refused(AddressFault::kScheme);
  }
  std::string_view rest = value.substr(schemeEnd);
  // With no "/", "?" or "#" the search gives npos, which min turns into the end of rest: all of it
  // is authority and the path is empty.
  const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view path = rest.substr(authorityEnd);
  // This has to come before the split at ":", or the colon in "name:word@host" would be taken for
  // the start of a port.
  if (authority.find('@') != std::string_view::npos) {
    return Refused(AddressFault::kUserPart);
  }
  std::string_view host = authority;
  std::size_t colon = authority.find(':');
  // An IPv6 host holds colons of its own, so the port's colon is looked for right after the "]".
  // In "[::1]:80" the host is the first five characters and colon becomes 5. Without a "]" the
  // host is the whole authority, which IsIpv6Literal then refuses.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    host = authority.substr(0, close == std::string_view::npos ? authority.size()
                                                               : close + 1);
    colon = host.size() < authority.size() && authority[host.size()] == ':'
                ? host.size()
                : std::string_view::npos;
    // The second test catches text after the bracket that is no port, as in "[::1]x".
    if (!IsIpv6Literal(host) ||
        (colon == std::string_view::npos && host.size() != authority.size())) {
      return Refused(AddressFault::kHostCharacter);
    }
    // Asked only once the literal has passed, so a malformed one is reported as a character fault
    // and not as an IP address.
    if (ipHost == IpHost::kRefused) return Refused(AddressFault::kIpHost);
  } else {
    // With no colon this takes the whole authority. A colon with nothing before it leaves an empty
    // host, which FaultOfHost refuses.
    host = authority.substr(0, colon);
    if (AddressFault fault = FaultOfHost(host, ipHost);
        fault != AddressFault::kNone) {
      return Refused(fault);
    }
  }
  // A bare colon counts as a port given: "a:" passes an empty port on, and it is refused for its
  // form.
  if (colon != std::string_view::npos) {
    if (AddressFault fault = FaultOfPort(authority.substr(colon + 1));
        fault != AddressFault::kNone) {
      return Refused(fault);
    }
  }
  if (AddressFault fault = FaultOfPath(path); fault != AddressFault::kNone) {
    return Refused(fault);
  }

  WebAddress address;
  // The folder keeps the value's own letter case and port; only host is lowered and goes without
  // the port. "A.b:80/X" after the scheme stays so in folder, with "/" added, and gives the host
  // "a.b".
  address.folder.assign(value);
  if (path.empty() || path.back() != '/') address.folder += '/';
  for (char c : host) address.host += Lower(c);
  return {std::move(address), AddressFault::kNone};
}

std::optional<WebAddress> ParseWebAddress(std::string_view value) {
  return CheckWebAddress(value, IpHost::kRefused).address;
}

// The switch has no default, so compilers that check enum switches can point out a fault added
// without a text. The views are of string literals and stay valid for the whole run.
std::string_view WhyRefused(AddressFault fault) {
  switch (fault) {
    case AddressFault::kNone:
      return "";
    case AddressFault::kScheme:
      return "it does not begin with http:// or https://";
    case AddressFault::kUserPart:
      return "it has a user part (\"name@\" before the host), which a public "
             "file must not carry";
    case AddressFault::kNoHost:
      return "it has no host";
    case AddressFault::kIpHost:
      return "its host is an IP address; the feed's ids need a DNS name";
    case AddressFault::kNonAsciiHost:
      return "its host has bytes outside ASCII; give the name's ASCII form "
             "(\"xn--\")";
    case AddressFault::kHostCharacter:
      return "its host has a character other than letters, digits, \"-\" and "
             "\".\"";
    case AddressFault::kEmptyLabel:
      return "its host has an empty label (a dot first, or two together)";
    case AddressFault::kTrailingDot:
      return "its host ends with a dot, which would stay in every id and link";
    case AddressFault::kHyphenAtEdge:
      return "a label of its host begins or ends with \"-\"";
    case AddressFault::kLongHost:
      return "its host is longer than 253 characters, or has a label longer "
             "than 63";
    case AddressFault::kPortForm:
      return "its port is not a number";
    case AddressFault::kPortRange:
      return "its port is not from 1 to 65535";
    case AddressFault::kQuery:
      return "it has a query (\"?\"); the folder's files are named after it";
    case AddressFault::kFragment:
      return "it has a fragment (\"#\"); the folder's files are named after "
             "it";
    case AddressFault::kPathBracket:
      return "its path has \"[\" or \"]\", which only an IPv6 host may hold";
    case AddressFault::kNonAsciiPath:
      return "its path has bytes outside ASCII; write them as %XX escapes";
    case AddressFault::kPathCharacter:
      return "its path has a blank, a control byte or one of \" < > \\ ^ ` { "
             "| }";
    case AddressFault::kPercent:
      return "its path has a \"%\" without two hexadecimal digits after it";
  }
  return "";
}

std::optional<DownloadAddress> ParseDownloadAddress(std::string_view value) {
  // A field in the host would let a file's name choose the server.
  const std::size_t hostStart = value.find("://");
  // The first "{" must come after the "/" that ends the host. If there is no such "/", find gives
  // npos and any "{" lies before it, so a field straight after the host is refused. A value
  // without braces gets past here and fails on namesTheFile.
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
      // A "{" or "}" outside the two fields is copied as it stands, and CheckWebAddress then
      // refuses the sample for it. That is what lets AppendFileAddress take every brace for a
      // field.
      sample += value[i++];
    }
  }
  if (!namesTheFile || !CheckWebAddress(sample, IpHost::kAllowed).address) {
    return std::nullopt;
  }
  // Only the verdict on the sample is used. The pattern is kept as given, without the "/" that the
  // check adds to its own result.
  return DownloadAddress{std::string(value)};
}

void AppendFileAddress(std::string& out, const DownloadAddress& download,
                       std::string_view areaCp437, std::string_view fileCp437) {
  // The name is turned into UTF-8 first and its bytes are encoded after: CP437 0x81, a u with
  // diaeresis, becomes C3 BC and is written "%C3%BC".
  auto appendName = [&out](std::string_view cp437) {
    std::string utf8;
    for (char c : cp437) {
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<unsigned char>(c)));
    }
    AppendPercentEncoded(out, utf8);
  };
  std::string_view pattern = download.pattern;
  // Names go straight to out and only the rest of the pattern is searched again, so a name that
  // itself contains "{file}" is not expanded.
  for (std::size_t brace;
       (brace = pattern.find('{')) != std::string_view::npos;) {
    out.append(pattern.substr(0, brace));
    pattern.remove_prefix(brace);
    // The pattern was parsed: a brace there begins a field.
    const bool area = pattern.starts_with(kAreaField);
    appendName(area ? areaCp437 : fileCp437);
    // Whatever is not the area field is cut off at the length of "{file}", so the pattern must be
    // one that ParseDownloadAddress returned.
    pattern.remove_prefix(area ? kAreaField.size() : kFileField.size());
  }
  out.append(pattern);
}

void AppendPercentEncoded(std::string& out, std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    // Made unsigned first: where char is signed, a byte from 0x80 up would be negative, and the
    // shift below would give an index outside kHex.
    unsigned char b = static_cast<unsigned char>(c);
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                      (b >= '0' && b <= '9') || b == '-' || b == '.' ||
                      b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      // Two digits for each byte, the high half first: a blank, 0x20, becomes "%20". "/" is
      // encoded too, as "%2F", so a name cannot add a folder level.
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

std::string AddressInFolder(const WebAddress& site, std::string_view path) {
  std::string address = site.folder;
  // The folder part of path is cut off by its length and just the last name is appended. No
  // separator is needed, since CheckWebAddress makes site.folder end with "/".
  AppendPercentEncoded(address, path.substr(FolderPrefixOf(path).size()));
  return address;
}
