// The night's listing as an echomail announcement: one or more messages
// in a FidoNet packet (FTS-0001 with the type 2+ header of FSC-0048) that
// the board's tosser imports into an echo and forwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/text_file.h"
#include "support/utc_time.h"
#include "view/ftn_address.h"
#include "view/listing_view.h"

// The most listing text that one message carries; a longer one is split
// at line ends into several.
inline constexpr std::size_t kMessageTextLimit = 16000;

// The job's listing as message text: each CR LF line ended by CR alone,
// its colour codes and screen clears removed, and nothing a tosser would
// take for its own (a NUL, a line that starts with ^A or "SEEN-BY:").
class AnnouncementText : public OutputFilter {
 public:
  void Convert(std::string_view bytes, std::string& out) override;
  void Finish(std::string& out) override;
  // Every line, each ending with CR.
  const std::string& text() const { return text_; }

 private:
  void AddLine(std::string_view line);

  std::string text_;
  std::string pending_;  // a line not yet ended
  std::vector<ListingRun> runs_;
};

// Where a text splits into messages: the length of each piece, whole lines
// of at most kMessageTextLimit bytes (a longer line alone). An empty text
// is one empty piece.
std::vector<std::size_t> SplitAnnouncement(std::string_view text);

struct PacketContext {
  FtnAddress origin;       // the board
  FtnAddress destination;  // its uplink, or the board itself
  std::string_view password;  // at most 8 characters
  std::string_view echoTag;
  std::string_view boardName;
  std::string_view sysopName;
  std::string_view version;   // of qxlst, for PID and tear lines
  UtcSeconds now = 0;
  int utcOffsetMinutes = 0;   // local time minus UTC
  std::uint32_t firstSerial = 0;  // the first message's MSGID serial
};

// The bytes of the packet that carries text as the announcement's
// messages, serials counting up from context.firstSerial.
std::string BuildPacket(const PacketContext& context, std::string_view text);

// Local time minus UTC at time, in minutes, as this machine's time zone
// has it.
int LocalUtcOffsetMinutes(UtcSeconds time);

// "6b3f5a20.pkt": a packet's name from its first serial.
std::string PacketName(std::uint32_t serial);
// The name after a taken one: its serial plus one.
std::string NextPacketName(std::string_view taken);
