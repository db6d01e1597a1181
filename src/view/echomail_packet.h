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

// The widest message line: a reader's screen of 80 columns shows 79
// without wrapping.
inline constexpr std::size_t kEchoLineWidth = 79;

// Appends a listing line, its colour codes already removed, to out as
// message lines, each ended by CR: NUL, LF and TAB become blanks, 0x8D
// (FTS-0001's soft CR, which readers drop) "i" and the other control bytes
// but CR "."; a line that starts with ^A, "SEEN-BY:", "---", " * Origin:",
// "AREA:" or "PATH:" (in any case) gets a blank in front; trailing blanks
// go; a line wider than kEchoLineWidth breaks at its last blank within the
// first 80 columns (cut at kEchoLineWidth where it has none), the rest
// indented to the file lines' description column.
void AppendEchoLines(std::string_view listingLine, std::string& out);

// The job's listing as message text: each CR LF line ended by CR alone,
// its colour codes and screen clears removed, then the lines made message
// lines (AppendEchoLines).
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
  std::string plain_;    // a line without its colour codes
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
  // SUBJECT= and ORIGIN=; empty for "New files on BBS" and the board's
  // name. Like the names, taken as UTF-8 when they are, and with the
  // board's colour codes removed (FieldText).
  std::string_view subject;
  std::string_view originText;
};

// A value of the configuration as a packet's header field or origin line
// carries it: the board's colour codes removed, UTF-8 (LooksLikeUtf8) made
// CP437, and each byte as AppendEchoLines shows it. Sets *unshown, when
// given, to how many characters CP437 has no byte for (each a "?").
std::string FieldText(std::string_view value, std::size_t* unshown = nullptr);

// The most characters of SUBJECT= that a message's subject keeps whole,
// leaving room for the part count " (12/34)".
inline constexpr std::size_t kSubjectValueRoom = 71 - 8;

// The most characters of ORIGIN= that the origin line of the board at
// origin keeps: 79 with " * Origin: " before and the address after.
std::size_t OriginTextRoom(const FtnAddress& origin);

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
