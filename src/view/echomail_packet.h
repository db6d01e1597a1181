// The night's listing as an echomail announcement: one or more messages
// in a FidoNet packet (FTS-0001 with the type 2+ header of FSC-0048) that
// the board's tosser imports into an echo and forwards.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_body.h"
#include "support/text_file.h"
#include "support/utc_time.h"
#include "view/ftn_address.h"
#include "view/listing_view.h"

// The most listing text that one message carries.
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

// One message's share of an announcement's text.
struct AnnouncementPart {
  std::uint64_t start = 0;  // where it begins in the text
  std::uint64_t size = 0;
  // What the message carries before it: the header of the area that it
  // begins inside, marked as continued, as message lines; empty when it
  // begins with an area or outside one.
  std::string continuedHeader;
};

// What a line of message text is to the split into messages.
enum class PartLine {
  kLoose,       // outside every area: each line stands alone
  kAreaStart,   // the first of an area's header lines
  kEntryStart,  // the first of a file's lines
  kMore,        // any other line of an area: with the one before it
};

// Splits message text into messages as its lines come. Each message is
// filled with whole areas (the lines outside areas count as one area of
// lines without a header); an area is split only when ending the message
// before it would leave the message under half of kMessageTextLimit, and
// then only before one of its files, never before its first; a message
// that begins inside an area begins with its continued header. A message
// goes over the limit only for an area's header and one file, or one line,
// longer than it.
class AnnouncementSplit {
 public:
  // The next line, of size bytes; continuedHeader is the area's, with
  // kAreaStart.
  void Add(PartLine role, std::size_t size,
           std::string_view continuedHeader = {});
  // The messages, once the last line is in: at least one, maybe empty.
  std::vector<AnnouncementPart> Finish();

 private:
  void EndMessageAt(std::uint64_t at, std::string_view continuedHeader);

  std::vector<AnnouncementPart> parts_;
  std::uint64_t total_ = 0;         // the text's bytes so far
  std::uint64_t messageStart_ = 0;  // where the message being filled begins
  std::string messageHeader_;       // its continued header
  std::uint64_t fill_ = 0;          // its size, continued header included
  // The area (or stretch of loose lines) being read.
  bool inBlock_ = false;
  bool blockIsArea_ = false;
  std::string blockHeader_;  // the area's continued header
  std::uint64_t blockStart_ = 0;
  bool blockBeganHere_ = false;     // in the message being filled
  std::uint64_t fillAtBlock_ = 0;  // the message's size where it began
  std::uint64_t entryStart_ = 0;   // the last place it may split
  std::size_t entriesHere_ = 0;    // its files begun in this message
};

// The job's listing as message text: each CR LF line ended by CR alone,
// its colour codes and screen clears removed, then the lines made message
// lines (AppendEchoLines). As the listing's marks, it also splits the text
// into messages.
class AnnouncementText : public OutputFilter, public ListingMarks {
 public:
  void Convert(std::string_view bytes, std::string& out) override;
  void Finish(std::string& out) override;
  void AreaBegins(std::uint64_t at, std::string_view continuedHeader) override;
  void EntryBegins(std::uint64_t at) override;
  void AreaEnds(std::uint64_t at) override;
  // From now on the text is handed to drain as it is made (a piece at a
  // time, whole lines) instead of being kept.
  void DrainTo(std::function<void(std::string_view)> drain) {
    drain_ = std::move(drain);
  }
  // Every line not drained, each ending with CR.
  const std::string& text() const { return text_; }
  // The messages the text makes, once Finish has been called.
  const std::vector<AnnouncementPart>& parts() const { return parts_; }

 private:
  enum class MarkKind { kArea, kEntry, kAreaEnd };
  struct Mark {
    std::uint64_t at;
    MarkKind kind;
    std::string continuedHeader;  // message lines, of an area
  };
  PartLine RoleOfLineAt(std::uint64_t at);
  void AddLine(std::string_view line, std::uint64_t at);
  void Drain();

  std::string text_;
  std::string pending_;          // a line not yet ended
  std::uint64_t pendingAt_ = 0;  // where it begins in the listing
  std::vector<ListingRun> runs_;
  std::deque<Mark> marks_;       // ahead of the bytes given so far
  bool inArea_ = false;
  std::string areaHeader_;
  AnnouncementSplit split_;
  std::vector<AnnouncementPart> parts_;
  std::function<void(std::string_view)> drain_;
};

// The number of messages a listing makes as a packet's announcement, once
// the job's listing has been written through text, as the writer's filter
// and as the walk's marks: for a look at tonight's announcement that
// writes no packet (its text drained into nothing, so that none is kept).
inline std::size_t MessageCountOf(const AnnouncementText& text) {
  return text.parts().size();
}

// Where a text without marks splits into messages: the length of each
// piece, whole lines of at most kMessageTextLimit bytes (a longer line
// alone). An empty text is one empty piece.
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


// Reads size bytes of the text from start into out, in place of what it
// held.
using AnnouncementReader =
    std::function<void(std::uint64_t start, std::size_t size, std::string& out)>;

// Hands the packet that carries the text as the announcement's parts, its
// serials counting up from context.firstSerial, to out a message at a
// time, reading each part's text with read.
void WritePacket(const PacketContext& context,
                 const std::vector<AnnouncementPart>& parts,
                 const AnnouncementReader& read,
                 const std::function<void(std::string_view)>& out);

// The packet's bytes whole: for a text split as parts say, or, without
// them, as SplitAnnouncement splits it.
std::string BuildPacket(const PacketContext& context, std::string_view text,
                        const std::vector<AnnouncementPart>& parts);
std::string BuildPacket(const PacketContext& context, std::string_view text);

// Local time minus UTC at time, in minutes, as this machine's time zone
// has it.
int LocalUtcOffsetMinutes(UtcSeconds time);

// "6b3f5a20.pkt": a packet's name from its first serial.
std::string PacketName(std::uint32_t serial);
// The name after a taken one: its serial plus one.
std::string NextPacketName(std::string_view taken);
