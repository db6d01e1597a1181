// A FidoNet-style network address ("2:250/100", "2:250/100.5"), as
// ADDRESS= and UPLINK= give the board's and its uplink's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct FtnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0: the node itself

  bool operator==(const FtnAddress&) const = default;
};

// The address in value, "zone:net/node" or "zone:net/node.point" in
// decimal, without blanks; nothing otherwise. Zones start at 1, and 65535
// is no net, since a packet marks a point's sender with it.
std::optional<FtnAddress> ParseFtnAddress(std::string_view value);

// "2:250/100", with ".5" for a point.
std::string FormatFtnAddress(const FtnAddress& address);
// "250/100": what SEEN-BY and PATH lines carry.
std::string FormatNetNode(const FtnAddress& address);

// A packet's password fills at most these bytes of its header.
inline constexpr std::size_t kPacketPasswordSize = 8;

// An echo's tag as areas are named across networks: 1 to 35 letters,
// digits and "._-!".
bool IsEchoTag(std::string_view tag);
