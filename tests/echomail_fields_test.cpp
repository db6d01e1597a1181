// The pieces of an echomail announcement: the addresses and tags that the
// configuration gives, the listing made message text, its split into
// messages, and the packet's header and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "view/echomail_packet.h"
#include "view/ftn_address.h"

namespace {

// One row of the table: the text handed to the parser and the text it must come back as. The two
// differ where parsing normalises, so that "2:250/0100" returns without its leading zero and point
// 0 disappears.
struct AddressCase {
  const char* value;
  const char* formatted;  // nullptr: no address
};

// The rows pin the top of each range: zone, node and point go up to 65535, but a net stops at
// 65534. The whole string has to be the address, so a blank at either end, a trailing dot or a
// domain after "@" gives no address rather than a shortened one.
TEST(FtnAddress, ParsesNodesAndPoints) {
  const AddressCase cases[] = {
      {"2:250/100", "2:250/100"},
      {"2:250/100.5", "2:250/100.5"},
      {"1:1/0", "1:1/0"},
      {"65535:65534/65535.65535", "65535:65534/65535.65535"},
      {"2:250/0100", "2:250/100"},
      {"2:250/100.0", "2:250/100"},  // point 0 is the node
      {"0:250/100", nullptr},        // zones start at 1
      {"2:65535/1", nullptr},        // the net that marks a point
      {"2:250/65536", nullptr},
      {"2:250/123456", nullptr},
      {"2:250", nullptr},
      {"2:250/", nullptr},
      {"2:250/100.", nullptr},
      {"2:250/100.5.5", nullptr},
      {"250/100", nullptr},
      {" 2:250/100", nullptr},
      {"2:250/100 ", nullptr},
      {"2:250/100@fidonet", nullptr},
      {"2:-1/100", nullptr},
      {"", nullptr},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.value);
    std::optional<FtnAddress> address = ParseFtnAddress(c.value);
    if (c.formatted == nullptr) {
      EXPECT_FALSE(address.has_value());
      continue;
    }
    // ASSERT rather than EXPECT, because it leaves the test here; going on would dereference an
    // empty optional on the next line.
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(FormatFtnAddress(*address), c.formatted);
  }
  // The short form drops the zone as well as the point, as the SEEN-BY and PATH lines need it.
  EXPECT_EQ(FormatNetNode(*ParseFtnAddress("2:250/100.5")), "250/100");
}

// The long tags sit on either side of the length limit: the one ending in Y has 35 characters and
// passes, the one ending in Z has 36 and fails. The four marks are the dot, underscore, hyphen and
// exclamation mark.
TEST(FtnAddress, EchoTagsOfLettersDigitsAndFourMarks) {
  for (const char* tag : {"A", "NORDLYS.FILES", "fido_files", "BBS-ADS",
                          "NEW!", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXY"}) {
    EXPECT_TRUE(IsEchoTag(tag)) << tag;
  }
  for (const char* tag : {"", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", "A B",
                          "A$B", "A/B", "A:B", "\x8E"}) {
    EXPECT_FALSE(IsEchoTag(tag)) << tag;
  }
}

// What a listing's bytes become, given at once and a byte at a time, so
// that a CR LF split between two buffers is still one line end.
std::string MessageTextOf(std::string_view listing, bool byteByByte) {
  AnnouncementText text;
  std::string out;
  if (byteByByte) {
    // The view covers the loop variable alone and is good only for this call, so whatever a later
    // byte depends on, such as a CR still waiting for its LF, has to be remembered by the
    // converter itself.
    for (char c : listing) text.Convert(std::string_view(&c, 1), out);
  } else {
    text.Convert(listing, out);
  }
  // Has to come before text() is read: only here does the converter learn that no more bytes
  // follow, and a last line such as the "b" of "a\r\nb" can be closed with its CR.
  text.Finish(out);
  EXPECT_EQ(out, "");  // nothing goes to the writer's file
  return text.text();
}

// Rows with a NUL inside are built with an explicit length, since a plain literal would end at
// that NUL; such a length has to be changed along with its literal. The literal broken after \x8D
// is broken on purpose: the "c" that follows is a hex digit and would be read as part of the
// escape.
TEST(AnnouncementText, ListingLinesBecomeMessageLines) {
  const struct {
    const char* name;
    std::string listing;
    std::string text;
  } cases[] = {
      {"CR LF to CR", "one\r\ntwo\r\n\r\n", "one\rtwo\r\r"},
      {"codes and screen clears go",
       "@0E@Yellow@07@ and @x@ plain\r\n@CLS@\r\n",
       "Yellow and @x@ plain\r\r"},
      {"a lone CR ends a line too", "a\rb\r\n", "a\rb\r"},
      {"a last line without its end", "a\r\nb", "a\rb\r"},
      {"a last CR alone", "a\r", "a\r"},
      {"an empty last line ended by a lone CR", "a\r\r", "a\r\r"},
      {"NUL and LF, which end or break a message, become blanks",
       std::string("a\0b\nc\r\n", 7), "a b c\r"},
      // An uploader's file name must not become a tosser's control line.
      {"kludge and SEEN-BY lines are moved a column",
       "\x01MSGID: 1:1/1 1\r\nSEEN-BY: 1/1\r\n@0E@SEEN-BY: 2/2\r\nXSEEN-BY:\r\n",
       " .MSGID: 1:1/1 1\r SEEN-BY: 1/1\r SEEN-BY: 2/2\rXSEEN-BY:\r"},
      {"tear, origin, area and path lines are moved a column",
       "---\r\n--- x\r\n * Origin: X (1:1/1)\r\nAREA:FOO\r\nPATH: 1/1\r\n"
       "area:foo\r\n * origin: x\r\n-- x\r\n * Origins\r\n",
       " ---\r --- x\r  * Origin: X (1:1/1)\r AREA:FOO\r PATH: 1/1\r"
       " area:foo\r  * origin: x\r-- x\r * Origins\r"},
      {"a TAB or NUL that makes the origin line's blank",
       std::string("\t* Origin: X\r\n\0* Origin: Y\r\n@0E@\t---\r\n", 38),
       "  * Origin: X\r  * Origin: Y\r ---\r"},
      {"control bytes as a reader can show them",
       "a\tb\x8D" "c\x1B[0m\x07\x08\x1F\x7F\xFF\r\n",
       "a bic.[0m...\x7F\xFF\r"},
      {"trailing blanks go, TABs and NULs with them",
       std::string("x   \t\0\r\n   \r\n@0E@y @07@\r\n", 24), "x\r\ry\r"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MessageTextOf(c.listing, false), c.text);
    EXPECT_EQ(MessageTextOf(c.listing, true), c.text);
  }
}

// Continuation lines start under the file lines' descriptions.
const std::string kIndent(18, ' ');

// A piece holds at most 79 columns, and a continuation's 18 blanks count towards them. In the row
// wrapped twice, the first continuation takes 61 of the 70 y's (18 + 61 = 79); the 9 left over
// share the next line with the z's. Blanks at a break are dropped, but leading ones are kept and
// never broken at: 3 blanks and 80 x's become 3 + 76, then 4.
TEST(AnnouncementText, LongLinesWrapAtABlankWithin80Columns) {
  const std::string x79(79, 'x'), x70(70, 'x'), y70(70, 'y');
  const struct {
    const char* name;
    std::string line;
    std::string text;
  } cases[] = {
      {"79 columns fit", x79, x79 + "\r"},
      {"79 and trailing blanks fit", x79 + "   ", x79 + "\r"},
      {"at the last blank", x70 + " " + std::string(20, 'y'),
       x70 + "\r" + kIndent + std::string(20, 'y') + "\r"},
      {"a blank in column 80 ends a full piece", x79 + " yy",
       x79 + "\r" + kIndent + "yy\r"},
      {"no blank within 80 columns: cut at 79", x79 + "x yy",
       x79 + "\r" + kIndent + "x yy\r"},
      {"the blanks of the break go",
       std::string(75, 'x') + "    " + std::string(5, 'y'),
       std::string(75, 'x') + "\r" + kIndent + std::string(5, 'y') + "\r"},
      {"an indent is no place to break", "   " + std::string(80, 'x'),
       "   " + std::string(76, 'x') + "\r" + kIndent + "xxxx\r"},
      {"a continuation too long is wrapped again",
       x70 + " " + y70 + " " + std::string(10, 'z'),
       x70 + "\r" + kIndent + std::string(61, 'y') + "\r" + kIndent +
           std::string(9, 'y') + " " + std::string(10, 'z') + "\r"},
      {"the width counts after the codes go and the blank comes",
       "@0E@---" + std::string(76, 'x') + "@07@",
       " ---" + std::string(75, 'x') + "\r" + kIndent + "x\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MessageTextOf(c.line + "\r\n", false), c.text);
  }
}

// length counts the CR, so Lines(160, 100) is exactly 16,000 bytes. It must be at least 1, or
// length - 1 wraps round to a huge count.
std::string Lines(std::size_t count, std::size_t length) {
  std::string line(length - 1, 'x');
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += line + "\r";
  return text;
}

// The expected numbers are piece sizes in text order, and they add up to the whole text. The
// overlong line is not cut but gets a piece to itself, which leaves the two-byte lines before and
// after it in pieces of their own.
TEST(AnnouncementText, SplitsAtLineEndsWithinTheLimit) {
  const std::string longLine = std::string(kMessageTextLimit + 10, 'y') + "\r";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"exactly the limit", Lines(160, 100), {16000}},
      {"one line more", Lines(161, 100), {16000, 100}},
      {"three messages", Lines(320, 100) + "z\r", {16000, 16000, 2}},
      {"a line longer than the limit goes alone",
       "a\r" + longLine + "b\r", {2, longLine.size(), 2}},
      {"an empty text is one empty message", "", {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitAnnouncement(c.text), c.pieces);
  }
}

// A line of text as the split sees it.
struct SplitLine {
  // Tells the split where a message may end: kMore ties a line to the one before it, as the rest
  // of an area's header or of a file's description.
  PartLine role;
  // Bytes of message text, the line's CR included, so an empty line counts as 1.
  std::size_t size;
};
using SplitLines = std::vector<SplitLine>;

SplitLines Loose(std::size_t count, std::size_t size) {
  return SplitLines(count, {PartLine::kLoose, size});
}
// An area: its header lines (83 bytes, as a plain header's three), then
// count files of one line each of size bytes, or of lines of them.
SplitLines Area(std::size_t count, std::size_t size, std::size_t lines = 1) {
  // 1 + 81 + 1 = 83 bytes, the figure that the expected sizes below are built from. With a count
  // of 0 the header stands alone, and a row can add files of unequal sizes after it.
  SplitLines area = {{PartLine::kAreaStart, 1},
                     {PartLine::kMore, 81},
                     {PartLine::kMore, 1}};
  for (std::size_t i = 0; i < count; ++i) {
    area.push_back({PartLine::kEntryStart, size});
    // Starts at 1 because the file's first line is already in; Area(134, 40, 3) therefore makes
    // 134 files of 120 bytes each.
    for (std::size_t j = 1; j < lines; ++j) area.push_back({PartLine::kMore, size});
  }
  return area;
}
SplitLines Then(std::initializer_list<SplitLines> pieces) {
  SplitLines all;
  for (const SplitLines& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

// The continued header that every area of these cases has: 56 bytes, as
// "Tools (continued)" makes it.
const std::string kContinued = "\r" + std::string(53, 'c') + "\r\r";

struct ExpectedPart {
  // start is an offset into the whole text and size counts only bytes of that text, so each part
  // starts where the one before it ends. The repeated header of a continued part is in neither
  // number.
  std::uint64_t start, size;
  bool continued;
};

// An area that does not fit moves whole to the next message when the current one is at least half
// full, and is split before a file otherwise. With 7,999 bytes ahead, an 80th file would make
// 16,082, so the split comes after 79 and leaves 21 files, 2,100 bytes. One byte more ahead and
// the whole area of 10,083 waits. A header is not left behind without a file: 7,000 + 83 + 9,000
// is too much, so both go on together.
TEST(AnnouncementSplit, WholeAreasAndAreasSplitOnlyUnderHalfAndBeforeAFile) {
  const struct {
    const char* name;
    SplitLines lines;
    std::vector<ExpectedPart> parts;
  } cases[] = {
      {"areas that fit share the message",
       Then({Loose(1, 100), Area(10, 100), Area(10, 100), Loose(1, 50)}),
       {{0, 100 + 2 * 1083 + 50, false}}},
      // Ending at the area before would leave 7,999 bytes: 79 of its files
      // still fit (7,999 + 83 + 7,900 = 15,982).
      {"under half: the area is split",
       Then({Loose(1, 7999), Area(100, 100)}),
       {{0, 15982, false}, {15982, 2100, true}}},
      {"half full: the area begins the next message",
       Then({Loose(1, 8000), Area(100, 100)}),
       {{0, 8000, false}, {8000, 10083, false}}},
      {"the loose lines after the areas wait as an area does",
       Then({Area(99, 100), Loose(70, 100)}),
       {{0, 9983, false}, {9983, 7000, false}}},
      // Files of three 40-byte lines: 83 + 132 * 120 = 15,923; the next
      // file's first two lines would still fit, but not all three.
      {"a file's lines stay together",
       Area(134, 40, 3),
       {{0, 15923, false}, {15923, 240, true}}},
      // 83 + 159 * 100, then 56 + 159 * 100 in each message after.
      {"an area longer than two messages",
       Area(400, 100),
       {{0, 15983, false}, {15983, 15900, true}, {31883, 8200, true}}},
      {"a file longer than the limit goes alone, after its header",
       Then({Loose(1, 100), Area(1, 100), Area(0, 0),
             {{PartLine::kEntryStart, 17000}, {PartLine::kEntryStart, 100}}}),
       {{0, 283, false}, {283, 83 + 17000, false}, {17366, 100, true}}},
      {"a header and first file that do not fit go on together",
       Then({Loose(1, 7000), Area(1, 9000)}),
       {{0, 7000, false}, {7000, 9083, false}}},
      {"a line longer than the limit outside the areas goes alone",
       Loose(3, 9000),
       {{0, 9000, false}, {9000, 9000, false}, {18000, 9000, false}}},
      {"nothing", {}, {{0, 0, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnnouncementSplit split;
    for (const SplitLine& line : c.lines) {
      // The continued header goes in with every line, whatever its role. Its 56 bytes use up room
      // in the message that repeats it: 56 + 159 * 100 = 15,956 fits, while a 160th file would
      // not.
      split.Add(line.role, line.size, kContinued);
    }
    const std::vector<AnnouncementPart> parts = split.Finish();
    // Stops the test when the counts differ, since the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(parts.size(), c.parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(parts[i].start, c.parts[i].start);
      EXPECT_EQ(parts[i].size, c.parts[i].size);
      EXPECT_EQ(parts[i].continuedHeader, c.parts[i].continued ? kContinued : "");
      // The repeated header counts towards the limit although size leaves it out. The larger bound
      // lets through the row whose single 17,000-byte file goes out uncut behind its 83-byte
      // header.
      EXPECT_LE(parts[i].size + parts[i].continuedHeader.size(),
                std::max<std::uint64_t>(kMessageTextLimit, 83 + 17000));
    }
  }
}

// The walk's marks come ahead of the bytes, which the writer hands on a
// buffer at a time; each mark belongs to the line that begins where it
// stands, and the continued header is carried as message lines.
TEST(AnnouncementText, MarksTellWhereTheTextSplits) {
  // A file of 100 lines of 49 bytes: 5,000 bytes of message text, in
  // lines that need no wrapping.
  std::string fileLines, file;
  for (int i = 0; i < 100; ++i) {
    // A line takes 51 bytes in the listing but 50 in the message, so a file is 5,100 bytes on one
    // side and 5,000 on the other. Marks and parts therefore count in different offsets.
    fileLines += std::string(49, 'f') + "\r\n";
    file += std::string(49, 'f') + "\r";
  }
  std::string listing = "Banner\r\n";
  struct At {
    std::uint64_t at;
    int kind;  // 0 area, 1 file, 2 area end
  };
  // Marks are offsets into the raw listing, before codes go and CR LF shrinks to CR. The area's
  // mark is at 8, after "Banner\r\n", while its text begins at 7; the first file's mark is at 22
  // and its text at 14.
  std::vector<At> marks = {{listing.size(), 0}};
  listing += "\r\n@0E@Area\r\n\r\n";
  for (int i = 0; i < 4; ++i) {
    // Taken before the file's bytes are appended, so that the mark stands at the file's first
    // byte.
    marks.push_back({listing.size(), 1});
    listing += fileLines;
  }
  marks.push_back({listing.size(), 2});
  listing += "Thanks\r\n";
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte);
    AnnouncementText text;
    std::string out;
    for (const At& mark : marks) {
      // The repeated header is given in listing form, codes and CR LF included, and is converted
      // like any other line; the last check of this test expects it as "\rArea (continued)\r\r".
      if (mark.kind == 0) text.AreaBegins(mark.at, "\r\n@0E@Area (continued)\r\n\r\n");
      if (mark.kind == 1) text.EntryBegins(mark.at);
      if (mark.kind == 2) text.AreaEnds(mark.at);
    }
    if (byteByByte) {
      for (char c : listing) text.Convert(std::string_view(&c, 1), out);
    } else {
      text.Convert(listing, out);
    }
    text.Finish(out);
    // "Banner\r", the header's 7 bytes and three files of 5,000 fit.
    EXPECT_EQ(text.text(),
              "Banner\r\rArea\r\r" + file + file + file + file + "Thanks\r");
    // Only 7 bytes stand before the area, far less than half a message, so the area is split. A
    // fourth file would bring the first message to 20,014 bytes; it goes to the second, where
    // "Thanks\r" still fits after it.
    ASSERT_EQ(text.parts().size(), 2u);
    EXPECT_EQ(MessageCountOf(text), 2u);
    EXPECT_EQ(text.parts()[0].start, 0u);
    EXPECT_EQ(text.parts()[0].size, 7u + 7u + 15000u);
    EXPECT_EQ(text.parts()[0].continuedHeader, "");
    EXPECT_EQ(text.parts()[1].size, 5000u + 7u);
    EXPECT_EQ(text.parts()[1].continuedHeader, "\rArea (continued)\r\r");
  }
}

// Reads two bytes, low byte first: FE 01 gives 0x01FE. The caller has to make sure that both bytes
// are there.
unsigned Word(const std::string& bytes, std::size_t at) {
  // Each char goes through unsigned char first; where char is signed, a byte such as 0xFF would
  // otherwise widen to a negative number and set all the high bits of the result.
  return static_cast<unsigned char>(bytes[at]) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// A packed message's fields: the fixed header's words, then the NUL-ended
// date, to, from, subject and text.
struct PackedMessage {
  // Seven words in packet order: type, origin node, destination node, origin net, destination net,
  // attributes and cost.
  std::vector<unsigned> words;
  std::string date, to, from, subject, text;
};

// Walks the packet with one running offset, so the fields have to be read in exactly the order in
// which they are stored.
std::vector<PackedMessage> MessagesOf(const std::string& packet) {
  std::vector<PackedMessage> messages;
  // The packet header is 58 bytes long, and the first message follows it directly.
  std::size_t at = 58;
  // Reads up to the next NUL and leaves the offset just past it. The limit is the field's size
  // with its NUL, hence the strict comparison: a subject in a field of 72 has at most 71
  // characters.
  auto field = [&](std::size_t limit) {
    std::size_t end = packet.find('\0', at);
    EXPECT_NE(end, std::string::npos);
    std::string text = packet.substr(at, end - at);
    EXPECT_LT(text.size(), limit);
    at = end + 1;
    return text;
  };
  // A message opens with the word 2 and the packet's end with the word 0, which stops the loop.
  // The size check comes first, so that Word never reads past the end.
  while (at + 2 <= packet.size() && Word(packet, at) == 2) {
    PackedMessage m;
    for (int i = 0; i < 7; ++i, at += 2) m.words.push_back(Word(packet, at));
    // The date is a fixed 19 characters and a NUL, so it is taken by length and its NUL is checked
    // by itself.
    m.date = packet.substr(at, 19);
    EXPECT_EQ(packet[at + 19], '\0');
    at += 20;
    m.to = field(36);
    m.from = field(36);
    m.subject = field(72);
    m.text = field(std::string::npos);
    messages.push_back(m);
  }
  // After the last message come two NULs and nothing more; bytes left over, or a message that the
  // loop could not recognise, fail here.
  EXPECT_EQ(packet.substr(at), std::string(2, '\0'));
  return messages;
}

// The base that the packet tests start from and change field by field. The origin is a point and
// the uplink is in another net of the same zone, so node, net and point can be told apart in the
// header.
PacketContext PointContext() {
  PacketContext c;
  c.origin = *ParseFtnAddress("2:250/100.5");
  c.destination = *ParseFtnAddress("2:251/1");
  c.password = "PW";
  c.echoTag = "NORDLYS.FILES";
  c.boardName = "Nordlys BBS";
  c.sysopName = "Lars Tvedt";
  c.version = "1.57.0";
  c.now = 1798093800;  // 2026-12-24 06:30:00 UTC
  // Five hours behind UTC: 06:30 becomes 01:30 in the header and in the message dates, and the
  // zone line reads -0500.
  c.utcOffsetMinutes = -300;
  // The highest serial there is, so that a second message has to wrap round to 00000000.
  c.firstSerial = 0xFFFFFFFFu;
  return c;
}

// The net word of a point's header holds 0xFFFF, and the real net, 250, stands in the word at 38.
// The zones appear twice, at 34 and 36 and again at 46 and 48, and the point number 5 is the word
// at 50.
TEST(Packet, APointsHeaderAsType2PlusHasIt) {
  const std::string packet = BuildPacket(PointContext(), "x\r");
  const std::vector<unsigned> expected = {
      100, 1,                // origin node, destination node
      2026, 11, 24, 1, 30, 0,  // local time, months from 0
      0, 2,                  // baud, packet type
      0xFFFF, 251,           // a point's net, destination net
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Word(packet, 2 * i), expected[i]) << "word " << i;
  }
  EXPECT_EQ(packet.substr(24, 2), "\xFE\x01");  // product code, major
  // The password is padded with NULs to its eight bytes; the explicit length keeps them in the
  // expected string.
  EXPECT_EQ(packet.substr(26, 8), std::string("PW\0\0\0\0\0\0", 8));
  const std::vector<unsigned> tail = {2, 2, 250, 0x0100};  // zones, aux net
  for (std::size_t i = 0; i < tail.size(); ++i) {
    EXPECT_EQ(Word(packet, 34 + 2 * i), tail[i]) << "word at " << 34 + 2 * i;
  }
  EXPECT_EQ(packet.substr(42, 2), std::string("\0\x39", 2));  // minor 57
  const std::vector<unsigned> end = {1, 2, 2, 5, 0, 0, 0};
  for (std::size_t i = 0; i < end.size(); ++i) {
    EXPECT_EQ(Word(packet, 44 + 2 * i), end[i]) << "word at " << 44 + 2 * i;
  }
}

// The 161 lines make 16,100 bytes, which travel as messages of 16,000 and 100. Each has to be
// complete in itself, with its own serial, control lines, tear line and origin line.
TEST(Packet, SplitMessagesEachWithTheirPartSerialAndEnds) {
  PacketContext c = PointContext();
  const std::string text = Lines(161, 100);
  std::vector<PackedMessage> messages = MessagesOf(BuildPacket(c, text));
  ASSERT_EQ(messages.size(), 2u);
  const char* serials[] = {"ffffffff", "00000000"};
  std::string listed;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    const PackedMessage& m = messages[i];
    // Type, origin node, destination node, origin net, destination net,
    // attributes, cost: the point's boss in a message's own header.
    EXPECT_EQ(m.words, (std::vector<unsigned>{2, 100, 1, 250, 251, 0, 0}));
    EXPECT_EQ(m.date, "24 Dec 26  01:30:00");
    EXPECT_EQ(m.to, "All");
    EXPECT_EQ(m.from, "Lars Tvedt");
    EXPECT_EQ(m.subject, "New files on Nordlys BBS (" + std::to_string(i + 1) +
                             "/2)");
    // "CHRS" is a literal of its own because C is a hex digit, and \x01 would otherwise swallow
    // it.
    const std::string head = std::string("AREA:NORDLYS.FILES\r") +
                             "\x01MSGID: 2:250/100.5 " + serials[i] + "\r" +
                             "\x01PID: qxlst 1.57.0\r\x01" "CHRS: CP437 2\r" +
                             "\x01TZUTC: -0500\r";
    const std::string tail = "--- qxlst 1.57.0\r * Origin: Nordlys BBS "
                             "(2:250/100.5)\rSEEN-BY: 250/100 251/1\r"
                             "\x01PATH: 250/100\r";
    ASSERT_EQ(m.text.substr(0, head.size()), head);
    // Without this the length worked out below could wrap below zero.
    ASSERT_GE(m.text.size(), head.size() + tail.size());
    EXPECT_EQ(m.text.substr(m.text.size() - tail.size()), tail);
    // Strips what was put round the listing and joins the rest, so that the comparison after the
    // loop shows that no byte was lost, doubled or changed where the text was split.
    listed += m.text.substr(head.size(),
                            m.text.size() - head.size() - tail.size());
  }
  EXPECT_EQ(listed, text);
}

// Of the subject's 71 characters "New files on " takes 13 and " (2/2)" takes 6, which leaves 52 of
// the 70 B's. The name gives way, never the part number.
TEST(Packet, SubjectCutToItsFieldAndFieldsKeptWhole) {
  PacketContext c = PointContext();
  const std::string board(70, 'B');
  c.boardName = board;
  // The length of 10 keeps the NUL inside the name; without it the string would be just "Lars".
  const std::string sysop("Lars\0Tvedt", 10);
  c.sysopName = sysop;
  c.origin = *ParseFtnAddress("2:250/100");
  c.destination = c.origin;
  // East of UTC the zone line carries no plus sign: 90 minutes is written 0130.
  c.utcOffsetMinutes = 90;
  std::vector<PackedMessage> messages =
      MessagesOf(BuildPacket(c, Lines(161, 100)));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].subject,
            "New files on " + board.substr(0, 71 - 13 - 6) + " (2/2)");
  EXPECT_EQ(messages[0].from, "Lars Tvedt");  // a NUL would end the field
  EXPECT_NE(messages[0].text.find("\x01TZUTC: 0130\r"), std::string::npos);
  // The origin line keeps to its 79 characters, the address whole.
  const std::string& text = messages[0].text;
  const std::size_t origin = text.find("\r * Origin: ") + 1;
  const std::string line = text.substr(origin, text.find('\r', origin) - origin);
  // 11 characters of " * Origin: ", 56 of the 70 B's and 12 of " (2:250/100)" make 79.
  EXPECT_EQ(line.size(), 79u);
  EXPECT_TRUE(line.ends_with("B (2:250/100)")) << line;
  // The board is its own uplink: named once.
  EXPECT_NE(messages[0].text.find("\rSEEN-BY: 250/100\r"), std::string::npos);
}

// The line of a message's text that starts with start, without its CR.
std::string LineOf(const std::string& text, const std::string& start) {
  // The CR in front makes this match only at the start of a line, not the same words further
  // along; for that reason the very first line of a text cannot be found. A missing line comes
  // back as a readable text that shows up in the failed comparison.
  const std::size_t at = text.find("\r" + start);
  if (at == std::string::npos) return "(no line " + start + ")";
  return text.substr(at + 1, text.find('\r', at + 1) - at - 1);
}

// The two addresses are in ascending order, not board first: 250/1 comes before 250/100, and 251/1
// after it. PATH names the board alone, whichever uplink is used.
TEST(Packet, SeenByNamesOnlyTheBoardsZone) {
  const struct {
    const char* uplink;
    const char* seenBy;
  } cases[] = {
      {"2:250/1", "SEEN-BY: 250/1 250/100"},
      {"2:251/1", "SEEN-BY: 250/100 251/1"},
      {"2:250/100", "SEEN-BY: 250/100"},
      // A zone-2 tosser would read 100/1 as 2:100/1.
      {"1:100/1", "SEEN-BY: 250/100"},
      {"3:250/1", "SEEN-BY: 250/100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uplink);
    PacketContext context = PointContext();
    context.origin = *ParseFtnAddress("2:250/100");
    context.destination = *ParseFtnAddress(c.uplink);
    const std::vector<PackedMessage> messages =
        MessagesOf(BuildPacket(context, "x\r"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(LineOf(messages[0].text, "SEEN-BY:"), c.seenBy);
    EXPECT_EQ(LineOf(messages[0].text, "\x01PATH:"), "\x01PATH: 250/100");
  }
}

// An empty subject or origin falls back to a text made from the board's name. A value is converted
// from UTF-8 only if all of it is UTF-8, apart from a character cut off at the end, which is
// dropped: "\xE2\x82" goes and the blank before it stays, hence the two blanks in that origin
// line. One stray byte such as \xFD leaves the whole value as CP437.
TEST(Packet, HeaderFieldsAsTheBoardGivesThem) {
  const struct {
    const char* name;
    // The first four are what the configuration gives; the next three are what the packet must
    // hold.
    std::string board, sysop, subject, origin;
    std::string from, subjectField, originLine;
  } cases[] = {
      {"defaults", "Nordlys BBS", "Lars Tvedt", "", "", "Lars Tvedt",
       "New files on Nordlys BBS", " * Origin: Nordlys BBS (2:250/100)"},
      {"colour codes go from every field", "@0E@Nordlys BBS@07@",
       "@0B@Lars@07@ Tvedt", "", "", "Lars Tvedt", "New files on Nordlys BBS",
       " * Origin: Nordlys BBS (2:250/100)"},
      {"SUBJECT= and ORIGIN=", "Nordlys BBS", "Lars Tvedt",
       "@0E@Nye filer@07@", "Nordlys - Troms\x9B", "Lars Tvedt", "Nye filer",
       " * Origin: Nordlys - Troms\x9B (2:250/100)"},
      // CP437 has no "ø"; a control byte's glyph ("☺") is no character.
      {"UTF-8 made CP437, ? where it has no byte",
       "Nordlys \xC3\x85lesund", "B\xC3\xA5rd \xE2\x82\xAC", "",
       "Troms\xC3\xB8 \xC2\xA0", "B\x86rd ?", "New files on Nordlys \x8Flesund",
       " * Origin: Troms? \xFF (2:250/100)"},
      // BBS= keeps 30 bytes, which can end inside a character.
      {"a UTF-8 name cut inside its last character",
       "Nordlys \xC3\x85lesund \xE2\x82", "B\xC3\xA5rd", "", "", "B\x86rd",
       "New files on Nordlys \x8Flesund ",
       " * Origin: Nordlys \x8Flesund  (2:250/100)"},
      // Bytes that no cut can leave at the end: the value is CP437.
      {"a whole character and a stray byte at the end are no cut one",
       "Nordlys \xC3\x85lesund \xFD", "Caf\xC3\xA9\x85", "", "",
       "Caf\xC3\xA9\x85", "New files on Nordlys \xC3\x85lesund \xFD",
       " * Origin: Nordlys \xC3\x85lesund \xFD (2:250/100)"},
      {"a UTF-8 SUBJECT=", "Nordlys BBS", "Lars Tvedt",
       "\xE2\x96\x91 Nye filer \xE2\x98\xBA", "", "Lars Tvedt",
       "\xB0 Nye filer ?", " * Origin: Nordlys BBS (2:250/100)"},
      {"CP437 stays CP437", "Nordlys \x8Flesund", "B\x86rd", "", "",
       "B\x86rd", "New files on Nordlys \x8Flesund",
       " * Origin: Nordlys \x8Flesund (2:250/100)"},
      {"control bytes as the text shows them", "Nordlys\tBBS\x1B",
       "Lars\x8DTvedt", "", "", "LarsiTvedt", "New files on Nordlys BBS.",
       " * Origin: Nordlys BBS. (2:250/100)"},
      {"the origin line cut to 79 with its address whole", "Nordlys BBS",
       "Lars Tvedt", "", std::string(80, 'O'), "Lars Tvedt",
       "New files on Nordlys BBS",
       " * Origin: " + std::string(79 - 11 - 12, 'O') + " (2:250/100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacketContext context = PointContext();
    context.origin = *ParseFtnAddress("2:250/100");
    context.boardName = c.board;
    context.sysopName = c.sysop;
    context.subject = c.subject;
    context.originText = c.origin;
    const std::vector<PackedMessage> messages =
        MessagesOf(BuildPacket(context, "x\r"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].to, "All");
    EXPECT_EQ(messages[0].from, c.from);
    EXPECT_EQ(messages[0].subject, c.subjectField);
    EXPECT_EQ(LineOf(messages[0].text, " * Origin: "), c.originLine);
  }
}

// The same 80 characters are cut to 71 in a lone message, but to 65 when " (2/2)" has to follow.
TEST(Packet, SubjectKeepsRoomForItsPart) {
  PacketContext c = PointContext();
  const std::string subject(80, 'S');
  c.subject = subject;
  std::vector<PackedMessage> one = MessagesOf(BuildPacket(c, "x\r"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].subject, std::string(71, 'S'));
  std::vector<PackedMessage> two = MessagesOf(BuildPacket(c, Lines(161, 100)));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].subject, std::string(71 - 6, 'S') + " (2/2)");
  // Whatever the value, a part count of two digits each fits whole.
  EXPECT_EQ(kSubjectValueRoom + std::string(" (12/34)").size(), 71u);
  // Here the room is 79 - 11 - 14 = 54 characters: a longer address leaves less for the text, so
  // it depends on the board's own address.
  EXPECT_EQ(OriginTextRoom(*ParseFtnAddress("2:250/100.5")),
            79u - 11 - std::string(" (2:250/100.5)").size());
}

// A name is the serial as eight lowercase hex digits with leading zeros. The next name is worked
// out from the name alone, carries across digits and starts again at zero after ffffffff, as the
// message serials do.
TEST(Packet, NamesCountOnFromTheFirstSerial) {
  EXPECT_EQ(PacketName(0x6b3f5a20u), "6b3f5a20.pkt");
  EXPECT_EQ(NextPacketName("0000ffff.pkt"), "00010000.pkt");
  EXPECT_EQ(NextPacketName("ffffffff.pkt"), "00000000.pkt");
}

}  // namespace
