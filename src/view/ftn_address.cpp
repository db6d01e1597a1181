/*
 * Parses and formats network addresses, and checks the form of echo tags. ParseFtnAddress reads
 * left to right through one string_view: each helper takes its piece off the front only when it
 * matches, so the next step sees just what is left, and the first mismatch ends the parse with
 * nothing returned. Formatting builds the long form on the short one from FormatNetNode.
 */
#include "view/ftn_address.h"

namespace {

// A decimal number up to max, taken off the front of text; no sign, no
// blank, at most five digits so that nothing overflows.
std::optional<std::uint16_t> TakeNumber(std::string_view& text, unsigned max) {
  std::size_t digits = 0;
  unsigned value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // Digits are counted, not value: "000001" is refused at its sixth digit, while "99999" is read
    // whole and then refused by max.
    if (++digits > 5) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[digits - 1] - '0');
  }
  if (digits == 0 || value > max) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<std::uint16_t>(value);
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view value) {
  FtnAddress address;
  auto zone = TakeNumber(value, 65535);
  if (!zone || *zone == 0 || !TakeChar(value, ':')) return std::nullopt;
  auto net = TakeNumber(value, 65534);
  if (!net || !TakeChar(value, '/')) return std::nullopt;
  auto node = TakeNumber(value, 65535);
  if (!node) return std::nullopt;
  address.zone = *zone;
  address.net = *net;
  address.node = *node;
  if (TakeChar(value, '.')) {
    auto point = TakeNumber(value, 65535);
    if (!point) return std::nullopt;
    address.point = *point;
  }
  // Anything left over refuses the whole value: "2:250/100.5x" still holds "x" here.
  if (!value.empty()) return std::nullopt;
  return address;
}

std::string FormatFtnAddress(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + FormatNetNode(address);
  // A point of 0 is left out, so "2:250/100.0" parses but comes back as "2:250/100".
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

std::string FormatNetNode(const FtnAddress& address) {
  return std::to_string(address.net) + "/" + std::to_string(address.node);
}

bool IsEchoTag(std::string_view tag) {
  if (tag.empty() || tag.size() > 35) return false;
  for (char c : tag) {
    const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '.' && c != '_' && c != '-' && c != '!') {
      return false;
    }
  }
  return true;
}
