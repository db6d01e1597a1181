// The echomail announcement from the nightly run: "/PKT=TAG" writes the
// job's listing as a FidoNet packet into a tosser's inbound, byte for
// byte, never over another packet; its refusals; and Debian's crashmail
// tossing what it wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "listing_fixtures.h"

namespace {

using fixture::AreaStart;
using fixture::Blanks;
using fixture::Entry;
using fixture::Join;
using fixture::kPlainBack;
using fixture::kPlainFront;
using fixture::Lines;
using fixture::PlainFile;
using fixture::Preamble;

// 2026-12-24 06:30:00 UTC, in a time zone without offset: the packet's
// times and serials are known to the byte. 1798093800 * 32 is 0x65977d00
// in 32 bits. Only the test build of the program takes a fixed clock.
const std::vector<std::string> kFixedClock = {"QXLST_TEST_CLOCK=1798093800",
                                              "TZ=UTC0"};

RunResult RunAtTheFixedClock(const ScratchDir& dir,
                             const std::vector<std::string>& args = {}) {
  return RunQxlst(dir.path(), args, kFixedClock, Program::kTestClock);
}
const std::string kFirstSerial = "65977d00";

const std::string kVersion = QXLST_VERSION;

Lines BoardHeader() {
  return {"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
          "ADDRESS=2:250/100", "UPLINK=2:250/1", "PASSWORD=SECRET"};
}

void WriteBoard(const ScratchDir& dir, const Lines& header, const Lines& jobs,
                const std::string& list) {
  WriteFile(dir / "QXLST.CFG", Crlf(Join({header, jobs})));
  WriteFile(dir / "UPLOADS.LST", list);
  ASSERT_TRUE(FileExists(dir / "in") || MakeDirectory(dir / "in"));
}

Lines GamesArea() {
  return Join({AreaStart("Games"),
               Entry("CHESS.COM", "987", "Tiny chess board for two players",
                     "OLE BRUM"),
               Entry("TETRIS.ZIP", "41,000", "Falling blocks", "LARS TVEDT",
                     "VGA colour")});
}

std::string GamesList() { return Crlf(Join({Preamble(), GamesArea()})); }

std::string Word(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// The version's major and minor numbers, as the header's bytes hold them.
unsigned VersionPart(int which) {
  unsigned parts[2] = {0, 0};
  int at = 0;
  for (char c : kVersion) {
    if (c == '.' && ++at == 2) break;
    if (c != '.') parts[at] = parts[at] * 10 + static_cast<unsigned>(c - '0');
  }
  return parts[which];
}

// A listing line as a message carries it: without its trailing blanks
// (the message style's area header is padded to 80 columns).
std::string MessageLine(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\r";
}

// The lines of the message, each ended by CR: the kludges, the text, then
// the tear, origin, SEEN-BY and PATH lines.
std::string MessageText(const Lines& listing, const std::string& serial,
                        const std::string& seenBy = "250/1 250/100") {
  std::string text = "AREA:NORDLYS.FILES\r\x01MSGID: 2:250/100 " + serial +
                     "\r\x01PID: qxlst " + kVersion +
                     "\r\x01" "CHRS: CP437 2\r\x01TZUTC: 0000\r";
  for (const std::string& line : listing) text += MessageLine(line);
  return text + "--- qxlst " + kVersion +
         "\r * Origin: Nordlys BBS (2:250/100)\rSEEN-BY: " + seenBy +
         "\r\x01PATH: 250/100\r";
}

TEST(EchomailPacket, PacketOfANightIsKnownToTheByte) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS"},
             GamesList());
  RunResult run = RunAtTheFixedClock(dir);
  ASSERT_EQ(run.status, 0) << run.output;

  std::string header = Word(100) + Word(1) +  // origin node, destination
                       Word(2026) + Word(11) + Word(24) +  // months from 0
                       Word(6) + Word(30) + Word(0) +      // 06:30:00
                       Word(0) + Word(2) +                 // baud, type 2
                       Word(250) + Word(250) +             // nets
                       "\xFE" + static_cast<char>(VersionPart(0)) +
                       std::string("SECRET\0\0", 8) +      // password
                       Word(2) + Word(2) + Word(0) +       // zones, aux net
                       Word(0x0100) +                      // capability check
                       '\0' + static_cast<char>(VersionPart(1)) +
                       Word(1) +                           // type 2+
                       Word(2) + Word(2) + Word(0) + Word(0) +  // zones, points
                       std::string(4, '\0');
  ASSERT_EQ(header.size(), 58u);
  // "Games" in the plain header, centred in 80 columns: 32 blanks before,
  // 33 after; the operator's own file is listed, only not thanked.
  const Lines listing = Join(
      {fixture::MessageBanner(),
       {"", Blanks(32) + kPlainFront + "Games" + kPlainBack + Blanks(33), ""},
       {PlainFile("CHESS.COM   ", "987b", "Tiny chess board for two players "),
        PlainFile("TETRIS.ZIP  ", " 41k", "Falling blocks VGA colour")},
       fixture::MessageCreditLine()});
  const std::string message =
      Word(2) + Word(100) + Word(1) + Word(250) + Word(250) + Word(0) +
      Word(0) + std::string("24 Dec 26  06:30:00\0All\0Lars Tvedt\0", 35) +
      "New files on Nordlys BBS" + '\0' +
      MessageText(listing, kFirstSerial) + '\0';
  EXPECT_EQ(ListDir(dir / "in"),
            (std::vector<std::string>{kFirstSerial + ".pkt"}));
  EXPECT_TRUE(SameBytes(header + message + std::string(2, '\0'),
                        ReadFile(dir / ("in/" + kFirstSerial + ".pkt"))));
  // No temporary file, no credit file left; the board's state, which
  // holds the packet's serial.
  EXPECT_EQ(ListDir(dir.path()),
            (std::vector<std::string>{".qxlst.state", "QXLST.CFG",
                                      "UPLOADS.LST", "in"}));
}

// The text between a message's kludges and its tear line, per message.
std::vector<std::string> ListingPartsOf(const std::string& packet) {
  std::vector<std::string> parts;
  const std::string kludgesEnd = "\x01TZUTC: ";
  for (std::size_t at = packet.find(kludgesEnd); at != std::string::npos;
       at = packet.find(kludgesEnd, at + 1)) {
    const std::size_t start = packet.find('\r', at) + 1;
    const std::size_t tear = packet.find("\r--- qxlst ", start - 1) + 1;
    parts.push_back(packet.substr(start, tear - start));
  }
  return parts;
}

std::vector<std::string> PacketsIn(const std::string& folder) {
  return ListDir(folder);
}

// An area header of the plain and message styles: the name between its
// frames, centred in 80 columns (the odd blank after it), with its empty
// lines.
Lines AreaBlock(const std::string& name) {
  const std::string header = kPlainFront + name + kPlainBack;
  const std::size_t before = (80 - header.size()) / 2;
  return {"", Blanks(before) + header + Blanks(80 - before - header.size()),
          ""};
}

// The bundled board with its commented announcement switched on: the
// example's own configuration, its ADDRESS= and /PKT= lines uncommented.
TEST(EchomailPacket, BundledExampleAnnouncementIsKnownToTheByte) {
  ScratchDir dir;
  for (const std::string& name : ListDir(QXLST_EXAMPLES)) {
    WriteFile(dir / name, ReadFile(std::string(QXLST_EXAMPLES) + "/" + name));
  }
  std::string config = ReadFile(dir / "QXLST.CFG");
  for (const std::string line : {";ADDRESS=", ";FILE=inbound /PKT="}) {
    const std::size_t at = config.find("\n" + line);
    ASSERT_NE(at, std::string::npos) << line;
    config.erase(at + 1, 1);
  }
  WriteFile(dir / "QXLST.CFG", config);
  ASSERT_TRUE(MakeDirectory(dir / "inbound"));
  RunResult run = RunAtTheFixedClock(dir);
  ASSERT_EQ(run.status, 0) << run.output;

  // No UPLINK=: the packet goes to the board itself, without a password.
  std::string header = Word(100) + Word(100) + Word(2026) + Word(11) +
                       Word(24) + Word(6) + Word(30) + Word(0) + Word(0) +
                       Word(2) + Word(250) + Word(250) + "\xFE" +
                       static_cast<char>(VersionPart(0)) + std::string(8, '\0') +
                       Word(2) + Word(2) + Word(0) + Word(0x0100) + '\0' +
                       static_cast<char>(VersionPart(1)) + Word(1) + Word(2) +
                       Word(2) + Word(0) + Word(0) + std::string(4, '\0');
  // The job is "/MESS /ACK": the message style, the hidden area left out,
  // each description joined with the first 20 characters of its second
  // line, and the thanks in the order of first uploads, the operator's
  // own files listed but not thanked.
  const Lines listing = Join({
      fixture::MessageBanner(),
      AreaBlock("Utilities and Archivers"),
      {PlainFile("ARJ275.ZIP  ", "312k",
                 "ARJ archiver v2.75, shareware edition with docs"),
       PlainFile("PKZ204G.EXE ", "202k", "PKZIP 2.04g self-extracting set "),
       PlainFile("4DOS602.ZIP ", "  1M",
                 "Replacement command shell for DOS and OS/2 too"),
       PlainFile("LIST96.ZIP  ", " 98k", "Text file viewer, fast & small ")},
      AreaBlock("Games"),
      {PlainFile("DOOM19S.ZIP ", "  2M",
                 "DOOM v1.9 shareware episode Knee-deep in the dea"),
       PlainFile("TETRIS.ZIP  ", " 41k", "Falling blocks, VGA colour "),
       PlainFile("LORD401.ZIP ", "512k",
                 "Legend of the Red Dragon door BBS door game"),
       PlainFile("CHESS.COM   ", "987b", "Tiny chess board for two players ")},
      AreaBlock("Communications"),
      {PlainFile("TELIX351.ZIP", "734k",
                 "Telix 3.51 terminal program with scripts"),
       PlainFile("FDSETUP.ZIP ", "  1M", "Mailer setup kit for new nodes "),
       // From 1000 on, four digits and no unit.
       PlainFile("QMODEM.TXT  ", "1000", "Quick transfer notes and tips ")},
      AreaBlock("Pictures and Text"),
      {PlainFile("NORDLYS.GIF ", " 12M",
                 "Northern lights over \x8Flesund, 1024x768 256 colours"),
       PlainFile("BBSLIST.TXT ", " 23k",
                 "Nordic BBS phone list, December updated weekly"),
       PlainFile("README.1ST  ", "512b", "Read this before you download ")},
      fixture::PlainThanks(
          {"  Kari Nordmann  Ole Brum  Sigrid Haug  Per Aasen  Bjorn Dahl  "}),
      fixture::MessageCreditLine(),
  });
  const std::string message =
      Word(2) + Word(100) + Word(100) + Word(250) + Word(250) + Word(0) +
      Word(0) + std::string("24 Dec 26  06:30:00\0All\0Lars Tvedt\0", 35) +
      "New files on Nordlys BBS" + '\0' +
      MessageText(listing, kFirstSerial, "250/100") + '\0';
  EXPECT_EQ(ListDir(dir / "inbound"),
            (std::vector<std::string>{kFirstSerial + ".pkt"}));
  EXPECT_TRUE(SameBytes(header + message + std::string(2, '\0'),
                        ReadFile(dir / ("inbound/" + kFirstSerial + ".pkt"))));
}

Lines ManyFiles(const std::string& prefix, int count) {
  Lines entries;
  for (int i = 0; i < count; ++i) {
    entries = Join({entries, Entry(prefix + std::to_string(i) + ".ZIP",
                                   "41,000", "A game of the night's many",
                                   "OLE BRUM")});
  }
  return entries;
}

std::string ManyFilesList(int count) {
  return Crlf(Join({Preamble(), AreaStart("Games"), ManyFiles("GAME", count)}));
}

// Lines as a message's text carries them (MessageLine).
std::string AsMessageText(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += MessageLine(line);
  return text;
}

// The file lines of ManyFiles, first to last - 1: 45 columns, the last a blank.
Lines ManyFileLines(const std::string& prefix, int first, int last) {
  Lines lines;
  for (int i = first; i < last; ++i) {
    std::string name = prefix + std::to_string(i) + ".ZIP";
    name.resize(12, ' ');
    lines.push_back(PlainFile(name, " 41k", "A game of the night's many "));
  }
  return lines;
}

// A message that begins inside an area: its header again, " (continued)"
// after the name, centred as the header is, without the blanks after it.
Lines ContinuedBlock(const std::string& name) {
  const std::string header = kPlainFront + name + " (continued)" + kPlainBack;
  return {"", Blanks((80 - header.size()) / 2) + header, ""};
}

// The bytes of lines as message text (MessageLine).
std::size_t BytesOf(const Lines& lines) {
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += MessageLine(line).size();
  return bytes;
}

// Three areas of 200, 400 and 400 files of 45 bytes as message lines
// (their trailing blank gone), each header 50 bytes, after a banner of 173:
// the banner and Games (9,223 bytes) fill more than half of the first
// message, so Tools, which does not fit after them, begins the second
// whole; it holds 354 files (50 + 354 * 45 = 15,980 bytes), and the third
// goes on with its other 46 after Tools' continued header (56 bytes),
// 2,126 bytes, under half: Utils is split after its first 307 files (2,126
// + 50 + 307 * 45 = 15,991), and the fourth message has the other 93 and
// the credit line.
TEST(EchomailPacket, LongAnnouncementIsSplitIntoPartsThatStandAlone) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS"},
             Crlf(Join({Preamble(), AreaStart("Games"), ManyFiles("G", 200),
                        AreaStart("Tools"), ManyFiles("T", 400),
                        AreaStart("Utils"), ManyFiles("U", 400)})));
  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  ASSERT_EQ(BytesOf(fixture::MessageBanner()), 173u);
  ASSERT_EQ(BytesOf(AreaBlock("Games")), 50u);
  ASSERT_EQ(BytesOf(ManyFileLines("G", 0, 1)), 45u);
  ASSERT_EQ(BytesOf(ContinuedBlock("Tools")), 56u);
  const std::vector<Lines> messages = {
      Join({fixture::MessageBanner(), AreaBlock("Games"),
            ManyFileLines("G", 0, 200)}),
      Join({AreaBlock("Tools"), ManyFileLines("T", 0, 354)}),
      Join({ContinuedBlock("Tools"), ManyFileLines("T", 354, 400),
            AreaBlock("Utils"), ManyFileLines("U", 0, 307)}),
      Join({ContinuedBlock("Utils"), ManyFileLines("U", 307, 400),
            fixture::MessageCreditLine()}),
  };
  const std::string packet = ReadFile(dir / ("in/" + kFirstSerial + ".pkt"));
  const std::vector<std::string> parts = ListingPartsOf(packet);
  ASSERT_EQ(parts.size(), messages.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBytes(AsMessageText(messages[i]), parts[i]));
    EXPECT_LE(parts[i].size(), 16000u);
    const std::string subject = "New files on Nordlys BBS (" +
                                std::to_string(i + 1) + "/4)";
    EXPECT_NE(packet.find(std::string(1, '\0') + subject + '\0'),
              std::string::npos);
    // Each part has its own serial, counting up.
    const char* serials[] = {"65977d00", "65977d01", "65977d02", "65977d03"};
    EXPECT_NE(packet.find(std::string("MSGID: 2:250/100 ") + serials[i] + "\r"),
              std::string::npos);
  }
}

std::string Grouped(long long n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// An area's totals line (18 blanks, then the count) is the area's, and
// goes with its last file, where the grand total stands alone: as many files as fit after the banner and the
// header leave less room than the totals line takes, so the last file
// goes on into the second message with it, under the continued header.
TEST(EchomailPacket, AreasTotalsLineStaysWithItsLastFile) {
  const std::size_t banner = BytesOf(fixture::MessageBanner());
  const std::size_t header = BytesOf(AreaBlock("Games"));
  const std::size_t file = BytesOf(ManyFileLines("G", 0, 1));
  const int files = static_cast<int>((16000 - banner - header) / file);
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS /TOTALS"},
             Crlf(Join({Preamble(), AreaStart("Games"),
                        ManyFiles("G", files)})));
  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  const std::string count = std::to_string(files) + " files, " +
                            Grouped(41000LL * files) + " bytes";
  ASSERT_GT(banner + header + file * files + 18 + count.size() + 1, 16000u);
  const std::vector<Lines> messages = {
      Join({fixture::MessageBanner(), AreaBlock("Games"),
            ManyFileLines("G", 0, files - 1)}),
      Join({ContinuedBlock("Games"), ManyFileLines("G", files - 1, files),
            {Blanks(18) + count, "",
             Blanks(18) + "Total: " + std::to_string(files) +
                 " files in 1 area, " + Grouped(41000LL * files) + " bytes"},
            fixture::MessageCreditLine()}),
  };
  const std::vector<std::string> parts =
      ListingPartsOf(ReadFile(dir / ("in/" + kFirstSerial + ".pkt")));
  ASSERT_EQ(parts.size(), messages.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBytes(AsMessageText(messages[i]), parts[i]));
  }
}

TEST(EchomailPacket, PacketsAreNeverReplacedAndANightWithoutFilesPostsNone) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES"}, GamesList());
  // A packet the tosser has not picked up yet, under the name this run's
  // serial gives, and the next name too.
  WriteFile(dir / ("in/" + kFirstSerial + ".pkt"), "not yet tossed");
  WriteFile(dir / "in/65977d01.pkt", "nor this");
  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  EXPECT_EQ(ReadFile(dir / ("in/" + kFirstSerial + ".pkt")), "not yet tossed");
  EXPECT_EQ(ReadFile(dir / "in/65977d01.pkt"), "nor this");
  EXPECT_EQ(PacketsIn(dir / "in"),
            (std::vector<std::string>{"65977d00.pkt", "65977d01.pkt",
                                      "65977d02.pkt"}));
  EXPECT_EQ(ReadFile(dir / "in/65977d02.pkt").substr(0, 2), Word(100));

  ScratchDir empty;
  WriteBoard(empty, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES"},
             Crlf(Join({Preamble(), AreaStart("Games")})));
  ASSERT_EQ(RunAtTheFixedClock(empty).status, 0);
  EXPECT_EQ(PacketsIn(empty / "in"), std::vector<std::string>{});
}

// Runs one after another, in the same second of the clock, announcing
// again: the second must not repeat the first one's serials, nor take its
// packet's name; a time fixed for the web files fixes nothing of the
// packets.
TEST(EchomailPacket, RunsBackToBackPostDistinctMessages) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES"}, GamesList());
  std::size_t total = 0;
  for (int night = 0; night < 3; ++night) {
    const std::vector<std::string> args =
        night == 0 ? std::vector<std::string>{}
                   : std::vector<std::string>{"--announce-again"};
    ASSERT_EQ(
        RunQxlst(dir.path(), args, {"SOURCE_DATE_EPOCH=1798093800"}).status,
        0);
    ++total;
  }
  EXPECT_EQ(ListDir(dir / "in").size(), total);
  EXPECT_EQ(MsgidsOfPackets(dir / "in").size(), total);
}

struct PacketRefusal {
  const char* name;
  std::string keyLine;  // replaces the header line of its key; "" for none
  const char* dropKey;  // a key left out
  const char* job;
  const char* message;
  // The run's standard-error line that says why, for a refusal that can.
  const char* cause = "";
};

TEST(EchomailPacket, JobsThatCannotBeDoneAreRefusedWhenReached) {
  const PacketRefusal cases[] = {
      {"no ADDRESS=", "", "ADDRESS=", "FILE=in /PKT=NORDLYS.FILES",
       "ERROR: /PKT= needs ADDRESS= in the configuration"},
      {"an ADDRESS= that does not parse", "ADDRESS=2:250", "",
       "FILE=in /PKT=NORDLYS.FILES",
       "ERROR: /PKT= needs ADDRESS= in the configuration"},
      {"colour", "", "", "FILE=in /PKT=NORDLYS.FILES /COLOUR",
       "ERROR: /PKT= cannot carry /COLOUR"},
      {"a web format too", "", "", "FILE=in /PKT=NORDLYS.FILES /JSON",
       "ERROR: Only one of /HTML, /JSON, /ATOM, /PKT= in a FILE= line"},
      {"a tag of other characters", "", "", "FILE=in /PKT=NORDLYS$FILES",
       "ERROR: /PKT= needs a tag of 1 to 35 letters, digits and ._-!"},
      {"an UPLINK= that does not parse", "UPLINK=fido", "",
       "FILE=in /PKT=NORDLYS.FILES", "ERROR: /PKT= cannot use UPLINK= as given"},
      {"a password too long", "PASSWORD=TOOLONGPW", "",
       "FILE=in /PKT=NORDLYS.FILES",
       "ERROR: /PKT= cannot use PASSWORD= as given",
       "qxlst: the job FILE=in cannot be done: /PKT= cannot use PASSWORD= as "
       "given: PASSWORD= is refused: it has 9 characters, where a packet's "
       "password has at most 8\n"},
      // A tosser would compare only "SE".
      {"a password with a NUL", std::string("PASSWORD=SE\0RET", 16), "",
       "FILE=in /PKT=NORDLYS.FILES",
       "ERROR: /PKT= cannot use PASSWORD= as given",
       "qxlst: the job FILE=in cannot be done: /PKT= cannot use PASSWORD= as "
       "given: PASSWORD= is refused: it holds a NUL byte, where a tosser "
       "would take the password to end\n"},
      {"a long password with a NUL",
       std::string("PASSWORD=SECRET\0TOOLONG", 23), "",
       "FILE=in /PKT=NORDLYS.FILES",
       "ERROR: /PKT= cannot use PASSWORD= as given",
       "qxlst: the job FILE=in cannot be done: /PKT= cannot use PASSWORD= as "
       "given: PASSWORD= is refused: it holds a NUL byte, where a tosser "
       "would take the password to end, and has 14 characters, where a "
       "packet's password has at most 8\n"},
      {"no folder", "", "", "FILE=nowhere /PKT=NORDLYS.FILES",
       "ERROR - Cannot open output file: nowhere"},
  };
  for (const PacketRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Lines header;
    for (const std::string& line : BoardHeader()) {
      const std::string key = line.substr(0, line.find('=') + 1);
      if (key == c.dropKey) continue;
      header.push_back(c.keyLine.starts_with(key) ? c.keyLine : line);
    }
    WriteBoard(dir, header, {"FILE=FIRST.TXT", c.job, "FILE=LAST.TXT"},
               GamesList());
    RunResult run = RunAtTheFixedClock(dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.cause), std::string::npos) << run.output;
    EXPECT_EQ(PacketsIn(dir / "in"), std::vector<std::string>{});
    EXPECT_TRUE(FileExists(dir / "FIRST.TXT"));
    EXPECT_FALSE(FileExists(dir / "LAST.TXT"));

    RunResult check = RunQxlst(dir.path(), {"--check"});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.output.find(c.message), std::string::npos) << check.output;
  }
}

TEST(EchomailPacket, CheckSaysWhatThePacketJobsWrite) {
  ScratchDir dir;
  Lines header = BoardHeader();
  header.back() = "PASSWORD=TOO LONG ";
  WriteBoard(dir, header,
             {"FILE=in /PKT=NORDLYS.FILES /MESS /ACK",
              "FILE=in /PKT=FIDO.FILES /TOTALS"},
             GamesList());
  RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
  const std::string refused =
      ": error: the job is refused (PASSWORD= is refused: it has 9 "
      "characters, where a packet's password has at most 8); a run ends with "
      "status 2 (\"ERROR: /PKT= cannot use PASSWORD= as given\")\n";
  // The password itself is never shown.
  EXPECT_EQ(check.output,
            "QXLST.CFG:6: warning: PASSWORD= value ends with a blank, which is "
            "part of it\n"
            "QXLST.CFG:6: warning: PASSWORD= value has 9 characters; a "
            "packet's password has at most 8, so a /PKT= job is refused\n"
            "QXLST.CFG:6: warning: PASSWORD= value holds characters other "
            "than A-Z and 0-9; a tosser may compare it otherwise (in another "
            "case, or another character set) and refuse the packets\n"
            "QXLST.CFG:7: note: in: message style, thanks section, echomail "
            "packet for NORDLYS.FILES, 2 files to announce, 0 already "
            "announced, 1 message from 2:250/100 to 2:250/1\n"
            "QXLST.CFG:7" + refused +
            "QXLST.CFG:8: note: in: plain style, totals, echomail packet for "
            "FIDO.FILES, 2 files to announce, 0 already announced, 1 message "
            "from 2:250/100 to 2:250/1\n"
            "QXLST.CFG:8" + refused + "2 errors, 3 warnings\n");
  EXPECT_EQ(check.status, 2);
}

// The messages as the run splits them: the 800 files that make three (as
// the run's packet above has them), with the thanks section when /ACK
// asks for it; none once the echo has had every file; and the plain
// style's as many as the run then makes.
TEST(EchomailPacket, CheckCountsThePacketsMessages) {
  ScratchDir dir;
  Lines header = BoardHeader();
  header[4] = "UPLINK=1:100/1";
  WriteBoard(dir, header,
             {"FILE=in /PKT=NORDLYS.FILES /MESS /ACK",
              "FILE=in /PKT=NORDLYS.FILES /MESS", "FILE=in /PKT=FIDO.FILES",
              "FILE=in /PKT=FIDO.SHORT /MESS /MAX=10"},
             ManyFilesList(800));
  RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
  const std::string counted =
      "QXLST.CFG:7: note: in: message style, thanks section, echomail "
      "packet for NORDLYS.FILES, 800 files to announce, 0 already "
      "announced, 3 messages from 2:250/100 to 1:100/1\n"
      "QXLST.CFG:8: note: in: message style, echomail packet for "
      "NORDLYS.FILES, 0 files to announce, 800 already announced, no "
      "packet\n"
      "QXLST.CFG:9: note: in: plain style, echomail packet for FIDO.FILES, "
      "800 files to announce, 0 already announced, ";
  EXPECT_TRUE(check.output.starts_with(counted)) << check.output;
  // With /MAX=10, ten file lines and the line that counts the others.
  EXPECT_TRUE(check.output.ends_with(
      " messages from 2:250/100 to 1:100/1\n"
      "QXLST.CFG:10: note: in: message style, echomail packet for FIDO.SHORT, "
      "files per area up to 10, 10 files to announce, 0 already announced, 1 "
      "message from 2:250/100 to 1:100/1\n"
      "0 errors, 0 warnings\n"))
      << check.output;
  EXPECT_EQ(ListDir(dir.path()),
            (std::vector<std::string>{"QXLST.CFG", "UPLOADS.LST", "in"}));
  EXPECT_EQ(ListDir(dir / "in"), std::vector<std::string>{});

  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  const std::vector<std::string> packets = PacketsIn(dir / "in");
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(ListingPartsOf(ReadFile(dir / ("in/" + packets[0]))).size(), 3u);
  EXPECT_EQ(ListingPartsOf(ReadFile(dir / ("in/" + packets[2]))).size(), 1u);
  const std::size_t plain =
      ListingPartsOf(ReadFile(dir / ("in/" + packets[1]))).size();
  EXPECT_GT(plain, 1u);
  EXPECT_NE(check.output.find("FIDO.FILES, 800 files to announce, 0 already "
                              "announced, " + std::to_string(plain) +
                              " messages from 2:250/100 to 1:100/1\n"),
            std::string::npos)
      << check.output;
}

// The board of LongAnnouncementIsSplitIntoPartsThatStandAlone, whose areas
// make four messages where its lines alone would make three: the check
// counts the messages the run's packet holds.
TEST(EchomailPacket, CheckCountsTheMessagesAsTheAreasSplitThem) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS"},
             Crlf(Join({Preamble(), AreaStart("Games"), ManyFiles("G", 200),
                        AreaStart("Tools"), ManyFiles("T", 400),
                        AreaStart("Utils"), ManyFiles("U", 400)})));
  // Cut at line ends only, three messages of at least 16,000 bytes less a
  // line would hold the whole text.
  const std::size_t text =
      BytesOf(Join({fixture::MessageBanner(), AreaBlock("Games"),
                    ManyFileLines("G", 0, 200), AreaBlock("Tools"),
                    ManyFileLines("T", 0, 400), AreaBlock("Utils"),
                    ManyFileLines("U", 0, 400), fixture::MessageCreditLine()}));
  ASSERT_LT(text, 3 * (16000u - BytesOf(ManyFileLines("G", 0, 1))));
  RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  const std::size_t messages =
      ListingPartsOf(ReadFile(dir / ("in/" + kFirstSerial + ".pkt"))).size();
  EXPECT_EQ(messages, 4u);
  EXPECT_EQ(check.output,
            "QXLST.CFG:7: note: in: message style, echomail packet for "
            "NORDLYS.FILES, 1000 files to announce, 0 already announced, " +
                std::to_string(messages) +
                " messages from 2:250/100 to 2:250/1\n"
                "0 errors, 0 warnings\n");
}

// ---------------------------------------------------------------------------
// What the board remembers from one night to the next: each file announced
// once to its echo, for 60 nights; and what a state that cannot be taken
// does.

constexpr long long kClock = 1798093800;
constexpr long long kNight = 86400;

// The test clock, seconds after 2026-12-24 06:30 UTC.
RunResult RunAt(const ScratchDir& dir, long long later,
                const std::vector<std::string>& args = {}) {
  return RunQxlst(dir.path(), args,
                  {"QXLST_TEST_CLOCK=" + std::to_string(kClock + later),
                   "TZ=UTC0"},
                  Program::kTestClock);
}

// The packet of a run whose first serial is the clock's: seconds * 32, in
// 32 bits.
std::string PacketAt(long long later) {
  char name[16];
  std::snprintf(name, sizeof name, "%08llx.pkt",
                static_cast<unsigned long long>((kClock + later) * 32) &
                    0xFFFFFFFFull);
  return name;
}

// The next night's list: a new area before the Games of the night before,
// whose files are still there.
std::string NextNightsList() {
  return Crlf(Join({Preamble(), AreaStart("Tools"),
                    Entry("ZIPFIX.ZIP", "12,000", "Mends broken archives",
                          "KARI NORDMANN"),
                    GamesArea()}));
}

// A message's listing as ListingPartsOf takes it: each line ended by CR.
std::string Part(const Lines& listing) {
  std::string text;
  for (const std::string& line : listing) text += MessageLine(line);
  return text;
}

TEST(EchomailPacket, EachFileIsAnnouncedOnceToItsEcho) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS /ACK"},
             GamesList());
  ASSERT_EQ(RunAt(dir, 0).status, 0);
  ASSERT_EQ(PacketsIn(dir / "in"), std::vector<std::string>{PacketAt(0)});

  // Later the same night nothing is new: no packet, and the log says why.
  RunResult again = RunAt(dir, 3600);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("No packet for NORDLYS.FILES: its echo has had "
                              "every file of tonight announced"),
            std::string::npos)
      << again.output;
  EXPECT_EQ(PacketsIn(dir / "in"), std::vector<std::string>{PacketAt(0)});

  // The next night's check counts what the run will announce, and writes
  // nothing.
  WriteFile(dir / "UPLOADS.LST", NextNightsList());
  const std::string state = ReadFile(dir / ".qxlst.state");
  RunResult check = RunQxlst(
      dir.path(), {"--check", "-v"},
      {"QXLST_TEST_CLOCK=" + std::to_string(kClock + kNight), "TZ=UTC0"},
      Program::kTestClock);
  EXPECT_NE(check.output.find("QXLST.CFG:7: note: in: message style, thanks "
                              "section, echomail packet for NORDLYS.FILES, 1 "
                              "file to announce, 2 already announced, 1 "
                              "message from 2:250/100 to 2:250/1\n"),
            std::string::npos)
      << check.output;
  EXPECT_EQ(ReadFile(dir / ".qxlst.state"), state);

  // The next night: only the new file, in its area; the Games area, all
  // announced, has no header, and the thanks name only the new uploader.
  ASSERT_EQ(RunAt(dir, kNight).status, 0);
  ASSERT_EQ(PacketsIn(dir / "in"),
            (std::vector<std::string>{PacketAt(0), PacketAt(kNight)}));
  const Lines listing = Join(
      {fixture::MessageBanner(), AreaBlock("Tools"),
       {PlainFile("ZIPFIX.ZIP  ", " 12k", "Mends broken archives ")},
       fixture::PlainThanks({"  Kari Nordmann  "}),
       fixture::MessageCreditLine()});
  EXPECT_EQ(ListingPartsOf(ReadFile(dir / ("in/" + PacketAt(kNight)))),
            std::vector<std::string>{Part(listing)});

  // --announce-again: all of the night's files once more, remembered anew,
  // so that the run after it has nothing to announce.
  ASSERT_EQ(RunAt(dir, kNight + 60, {"--announce-again"}).status, 0);
  const std::vector<std::string> packets = PacketsIn(dir / "in");
  ASSERT_EQ(packets.size(), 3u);
  const std::string all = ReadFile(dir / ("in/" + packets[2]));
  for (const char* file : {"ZIPFIX.ZIP", "CHESS.COM", "TETRIS.ZIP"}) {
    EXPECT_NE(all.find(file), std::string::npos) << file;
  }
  EXPECT_EQ(RunAt(dir, kNight + 120).status, 0);
  EXPECT_EQ(PacketsIn(dir / "in").size(), 3u);
  EXPECT_EQ(MsgidsOfPackets(dir / "in").size(), 3u);
}

// Each echo gets its own areas (/AREAS=) and a short post (/MAX=): the
// files past the cap are counted in their area, not remembered as
// announced, and so announced the next night; --check tells what each job
// lists and of a pattern that matches no area.
TEST(EchomailPacket, EachEchoItsAreasAndAShortPost) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(),
             {"FILE=in /PKT=NORDLYS.GAMES /MESS /AREAS=Games /MAX=1",
              "FILE=in /PKT=NORDLYS.TOOLS /MESS /AREAS=t*,Zz* /MAX=5"},
             NextNightsList());
  RunResult check = RunAt(dir, 0, {"--check", "-v"});
  EXPECT_EQ(check.output,
            "QXLST.CFG:7: note: in: message style, echomail packet for "
            "NORDLYS.GAMES, areas Games, files per area up to 1, 1 file to "
            "announce, 0 already announced, 1 message from 2:250/100 to "
            "2:250/1, tonight's areas listed: Games\n"
            "QXLST.CFG:8: note: in: message style, echomail packet for "
            "NORDLYS.TOOLS, areas t*,Zz*, files per area up to 5, 1 file to "
            "announce, 0 already announced, 1 message from 2:250/100 to "
            "2:250/1, tonight's areas listed: Tools\n"
            "QXLST.CFG:8: warning: /AREAS= pattern \"Zz*\" matches no area "
            "of the upload list\n"
            "0 errors, 1 warning\n");
  EXPECT_EQ(check.status, 1);

  ASSERT_EQ(RunAt(dir, 0).status, 0);
  std::vector<std::string> packets = PacketsIn(dir / "in");
  ASSERT_EQ(packets.size(), 2u);
  const Lines games = Join(
      {fixture::MessageBanner(), AreaBlock("Games"),
       {PlainFile("CHESS.COM   ", "987b", "Tiny chess board for two players "),
        Blanks(18) + "... and 1 more file"},
       fixture::MessageCreditLine()});
  const Lines tools = Join(
      {fixture::MessageBanner(), AreaBlock("Tools"),
       {PlainFile("ZIPFIX.ZIP  ", " 12k", "Mends broken archives ")},
       fixture::MessageCreditLine()});
  EXPECT_EQ(ListingPartsOf(ReadFile(dir / ("in/" + packets[0]))),
            std::vector<std::string>{Part(games)});
  EXPECT_EQ(ListingPartsOf(ReadFile(dir / ("in/" + packets[1]))),
            std::vector<std::string>{Part(tools)});

  // The next night the games echo gets the file past last night's cap, and
  // the tools echo, all announced, nothing.
  ASSERT_EQ(RunAt(dir, kNight).status, 0);
  packets = PacketsIn(dir / "in");
  ASSERT_EQ(packets.size(), 3u);
  const std::vector<std::string> next =
      ListingPartsOf(ReadFile(dir / ("in/" + packets[2])));
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(next[0].find("\rTETRIS.ZIP "), std::string::npos) << next[0];
  EXPECT_EQ(next[0].find("CHESS.COM"), std::string::npos) << next[0];
  EXPECT_EQ(next[0].find("more file"), std::string::npos) << next[0];
}

// An announced file is left out for 60 nights, counted from the night it
// was announced (a local calendar day), and announced again after; a clock
// set back keeps it left out, and a new file then takes serials past the
// night before's.
TEST(EchomailPacket, AnnouncedFilesAreRememberedForSixtyNights) {
  const struct {
    const char* name;
    long long later;  // the second run, after the first at 06:30
    const char* timeZone;
    bool announcedAgain;
  } cases[] = {
      {"the same night, a minute before midnight", 17 * 3600 + 29 * 60 + 59,
       "UTC0", false},
      {"59 nights later, late", 59 * kNight + 17 * 3600, "UTC0", false},
      {"60 nights later, early", 60 * kNight - 6 * 3600, "UTC0", true},
      // 06:30 UTC is 20:30 of the 23rd at UTC-10, and 59 nights and four
      // hours later is 00:30 of the 60th night after it there.
      {"59 nights later by UTC, 60 in a zone behind it",
       59 * kNight + 4 * 3600, "HST10", true},
      {"a clock set back a day", -kNight, "UTC0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES"},
               GamesList());
    auto run = [&](long long later) {
      return RunQxlst(dir.path(), {},
                      {"QXLST_TEST_CLOCK=" + std::to_string(kClock + later),
                       std::string("TZ=") + c.timeZone},
                      Program::kTestClock);
    };
    ASSERT_EQ(run(0).status, 0);
    ASSERT_EQ(run(c.later).status, 0);
    EXPECT_EQ(PacketsIn(dir / "in").size(), c.announcedAgain ? 2u : 1u);
    // A new file on that night is announced, its MSGID a new one.
    WriteFile(dir / "UPLOADS.LST", NextNightsList());
    ASSERT_EQ(run(c.later + 60).status, 0);
    EXPECT_EQ(PacketsIn(dir / "in").size(), c.announcedAgain ? 3u : 2u);
    EXPECT_EQ(MsgidsOfPackets(dir / "in").size(), PacketsIn(dir / "in").size());
  }
}

// A state that is not there is a first night; one that cannot be taken is
// said, kept aside for the sysop, and the night goes on without it, its
// serials ten minutes past the clock's.
TEST(EchomailPacket, StateThatCannotBeTakenIsKeptAsideAndTheNightGoesOn) {
  const std::string firstLine =
      "qxlst board state, version 1: written by qxlst under its lock; do not "
      "edit\n";
  const struct {
    const char* name;
    std::string state;  // "" for none
    std::string problem;
  } cases[] = {
      {"missing", "", ""},
      // The text reader ends a last line at the end of the file: a cut
      // record is the last, and no end record follows.
      {"cut inside a line", firstLine + "serial 5753900",
       "the file ends before its last record"},
      {"cut after a record", firstLine + "serial 57539001700\n",
       "the file ends before its last record"},
      {"no state at all", "hello\n", "line 1: it is no qxlst board state"},
      {"of another version",
       "qxlst board state, version 2: written by qxlst under its lock; do "
       "not edit\nend\n",
       "line 1: it is of version 2, which this qxlst does not read (it reads "
       "version 1)"},
      {"a record of its own", firstLine + "serial 1\nserial 2\nend\n",
       "line 3: a serial record that is not one number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES"},
               GamesList());
    if (!c.state.empty()) WriteFile(dir / ".qxlst.state", c.state);
    // The check only looks: all would be announced, nothing moved.
    RunResult check = RunQxlst(dir.path(), {"--check", "-v"});
    EXPECT_NE(check.output.find("echomail packet for NORDLYS.FILES, 2 files "
                                "to announce, 0 already announced, 1 "
                                "message from 2:250/100 to 2:250/1\n"),
              std::string::npos)
        << check.output;
    EXPECT_EQ(FileExists(dir / ".qxlst.state"), !c.state.empty());
    EXPECT_FALSE(FileExists(dir / ".qxlst.state.damaged"));
    RunResult run = RunAt(dir, 0);
    EXPECT_EQ(run.status, 0) << run.output;
    if (c.state.empty()) {
      EXPECT_EQ(run.output.find(".qxlst.state"), std::string::npos);
      EXPECT_EQ(PacketsIn(dir / "in"), std::vector<std::string>{PacketAt(0)});
      EXPECT_FALSE(FileExists(dir / ".qxlst.state.damaged"));
    } else {
      EXPECT_NE(run.output.find("qxlst: .qxlst.state is damaged (" +
                                c.problem +
                                "); it is kept as .qxlst.state.damaged; this "
                                "night goes on without what it held\n"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(PacketsIn(dir / "in"),
                std::vector<std::string>{PacketAt(600)});
      EXPECT_EQ(ReadFile(dir / ".qxlst.state.damaged"), c.state);
    }
    // The night's own state, which the next run reads.
    EXPECT_TRUE(ReadFile(dir / ".qxlst.state").starts_with(firstLine));
    ASSERT_EQ(RunAt(dir, 60).status, 0);
    EXPECT_EQ(PacketsIn(dir / "in").size(), 1u);
  }
}

// ---------------------------------------------------------------------------
// What an uploader and the board's header can put into a message.

// File names (the upload list's columns 1-12, taken as they stand) that a
// reader or tosser would take for its own lines, and a description of the
// bytes a reader cannot show.
Lines HostileArea() {
  Lines area = AreaStart("Games");
  for (const char* name : {"---", " * Origin: X", "AREA:FAKE", "PATH: 1/1",
                           "SEEN-BY: 1/1", "\x01MSGID: 1/1", "--NOT.TEAR"}) {
    area = Join({area, Entry(name, "987", "Tab\there soft\x8D" "cr esc\x1B[31m",
                             "OLE BRUM")});
  }
  return area;
}

TEST(EchomailPacket, NoListingLineIsAControlLine) {
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS"},
             Crlf(Join({Preamble(), HostileArea()})));
  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  // One blank in front of each control line's start; TAB a blank, 0x8D
  // "i", ESC "."; the description's trailing blank gone.
  const std::string files =
      " ---          987b Tab here softicr esc.[31m\r"
      "  * Origin: X 987b Tab here softicr esc.[31m\r"
      " AREA:FAKE    987b Tab here softicr esc.[31m\r"
      " PATH: 1/1    987b Tab here softicr esc.[31m\r"
      " SEEN-BY: 1/1 987b Tab here softicr esc.[31m\r"
      " .MSGID: 1/1  987b Tab here softicr esc.[31m\r"
      "--NOT.TEAR   987b Tab here softicr esc.[31m\r";
  const std::string listing =
      Part(Join({fixture::MessageBanner(), AreaBlock("Games")})) + files +
      Part(fixture::MessageCreditLine());
  const std::vector<std::string> packets = PacketsIn(dir / "in");
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(ListingPartsOf(ReadFile(dir / ("in/" + packets[0]))),
            std::vector<std::string>{listing});
}

TEST(EchomailPacket, HeaderKeysNameTheMessages) {
  ScratchDir dir;
  Lines header = BoardHeader();
  header[0] = "SYSOP=@0B@Lars@07@ Tvedt";
  header[1] = "BBS=@0E@Nordlys BBS@07@";
  header[4] = "UPLINK=1:100/1";
  WriteBoard(dir, header, {"FILE=in /PKT=NORDLYS.FILES /MESS"}, GamesList());
  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  Lines given = header;
  given.push_back("SUBJECT=Nye filer p\xC3\xA5 Nordlys \xE2\x82\xAC");
  given.push_back("ORIGIN=Nordlys BBS, Troms\xC3\xB8");
  ASSERT_TRUE(MakeDirectory(dir / "given"));
  WriteFile(dir / "GIVEN.CFG",
            Crlf(Join({given, {"FILE=given /PKT=NORDLYS.FILES /MESS"}})));
  ASSERT_EQ(RunAtTheFixedClock(dir, {"GIVEN.CFG"}).status, 0);
  const struct {
    const char* folder;
    std::string subject, origin;
  } cases[] = {
      {"in", "New files on Nordlys BBS", " * Origin: Nordlys BBS (2:250/100)"},
      // CP437 has "å" (0x86), but neither "€" nor "ø".
      {"given", "Nye filer p\x86 Nordlys ?",
       " * Origin: Nordlys BBS, Troms? (2:250/100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::vector<std::string> packets = PacketsIn(dir / c.folder);
    ASSERT_EQ(packets.size(), 1u);
    const std::string packet =
        ReadFile(dir / (std::string(c.folder) + "/" + packets[0]));
    // From, to, subject after the date.
    EXPECT_EQ(packet.substr(58 + 14 + 20, 4 + 11 + c.subject.size() + 1),
              std::string("All\0Lars Tvedt\0", 15) + c.subject + '\0');
    EXPECT_NE(packet.find("\r" + c.origin + "\r"), std::string::npos);
    // The uplink of zone 1 stays out of the zone-2 SEEN-BY.
    EXPECT_NE(packet.find("\rSEEN-BY: 250/100\r\x01PATH: 250/100\r"),
              std::string::npos);
  }
  RunResult check = RunQxlst(dir.path(), {"--check", "GIVEN.CFG"});
  EXPECT_EQ(check.output,
            "GIVEN.CFG:7: warning: SUBJECT= value holds 1 character that "
            "CP437 has not; a /PKT= packet carries each as \"?\"\n"
            "GIVEN.CFG:8: warning: ORIGIN= value holds 1 character that CP437 "
            "has not; a /PKT= packet carries each as \"?\"\n"
            "0 errors, 2 warnings\n");
}

// ---------------------------------------------------------------------------
// Debian's crashmail tosses the packets into a JAM area, read back from its
// files; ifgate's iftoss gates them to news (`make test-ifgate`, which
// installs it: it brings a mail and a news server along).

RunResult Tosser(const ScratchDir& dir, const std::string& arguments) {
  return RunShell(dir.path(), "/usr/bin/python3 '" +
                                  std::string(QXLST_SOURCE_DIR) +
                                  "/tests/echomail/check_tosser.py' " +
                                  arguments + " 2>&1");
}

// The arguments of check_tosser.py's expect for a packet of BoardHeader()
// and the listing that its text must equal, less its colour codes.
std::string ExpectArguments(const std::string& folder,
                            const std::string& listing) {
  return "expect " + folder +
         " --area NORDLYS.FILES --address 2:250/100 --uplink 2:250/1 "
         "--password SECRET --from 'Lars Tvedt' --subject-base 'New files on "
         "Nordlys BBS' --origin-board 'Nordlys BBS' --pid 'qxlst " +
         kVersion + "' --tear 'qxlst " + kVersion + "' --listing " + listing;
}

// One announcement in "in" with its listing NEW.TXT, and one split into
// parts in "big" with BIG.TXT.
void PostOneNight(const ScratchDir& dir) {
  WriteBoard(dir, BoardHeader(),
             {"FILE=NEW.TXT /MESS /ACK", "FILE=in /PKT=NORDLYS.FILES /MESS /ACK",
              "FILE=BIG.TXT", "FILE=big /PKT=NORDLYS.FILES"},
             ManyFilesList(400));
  ASSERT_TRUE(MakeDirectory(dir / "big"));
  ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
}

TEST(EchomailPacket, CrashmailTossesTheAnnouncement) {
  SKIP_ON_WINDOWS("the tosser reads the Linux build's packets; the Windows "
                  "build's are compared byte for byte above");
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(PostOneNight(dir));
  // The next night's run.
  ASSERT_TRUE(MakeDirectory(dir / "night2"));
  WriteFile(dir / "NEXT.CFG",
            Crlf(Join({BoardHeader(), {"FILE=night2 /PKT=NORDLYS.FILES"}})));
  ASSERT_EQ(RunQxlst(dir.path(), {"NEXT.CFG"}).status, 0);
  // The one message, and the split announcement as its parts in order.
  for (const std::string& arguments :
       {ExpectArguments("in", "NEW.TXT"), ExpectArguments("big", "BIG.TXT"),
        // The next night's packet is no duplicate of the first.
        std::string("msgids in night2 --area NORDLYS.FILES --address "
                    "2:250/100")}) {
    RunResult result = Tosser(dir, arguments);
    if (result.status == 77) GTEST_SKIP() << result.output;
    EXPECT_EQ(result.status, 0) << arguments << "\n" << result.output;
  }
  // A second run of the night posts nothing; the next night's packet, with
  // the night's new file only, is tossed after the first into one base,
  // whose dupe check (on the MSGID) would put a repeat into BAD.
  ASSERT_TRUE(MakeDirectory(dir / "nights"));
  WriteFile(dir / "UPLOADS.LST", GamesList());
  WriteFile(dir / "NIGHTS.CFG",
            Crlf(Join({BoardHeader(), {"FILE=nights /PKT=NORDLYS.FILES"}})));
  for (long long later : {0LL, 3600LL}) {
    ASSERT_EQ(RunAt(dir, later, {"NIGHTS.CFG"}).status, 0);
  }
  ASSERT_EQ(PacketsIn(dir / "nights").size(), 1u);
  WriteFile(dir / "UPLOADS.LST", NextNightsList());
  ASSERT_EQ(RunAt(dir, kNight, {"NIGHTS.CFG"}).status, 0);
  RunResult nights = Tosser(dir, "toss nights --area NORDLYS.FILES --address "
                                 "2:250/100 --uplink 2:250/1 --password "
                                 "SECRET --json");
  EXPECT_EQ(nights.status, 0) << nights.output;
  std::size_t messages = 0;
  for (std::size_t at = nights.output.find("\"msgid\"");
       at != std::string::npos;
       at = nights.output.find("\"msgid\"", at + 1)) {
    ++messages;
  }
  EXPECT_EQ(messages, 2u) << nights.output;
  const std::size_t second = nights.output.find("ZIPFIX.ZIP");
  EXPECT_NE(second, std::string::npos) << nights.output;
  EXPECT_EQ(nights.output.find("CHESS.COM", second), std::string::npos)
      << nights.output;

  // With security on, a wrong password is refused: it stands where the
  // tosser looks for it.
  RunResult wrong = Tosser(dir, "toss in --area NORDLYS.FILES --address "
                                "2:250/100 --uplink 2:250/1 --password OTHER "
                                "--secure");
  EXPECT_EQ(wrong.status, 3) << wrong.output;
  EXPECT_NE(wrong.output.find("assword"), std::string::npos) << wrong.output;
}

// Each recipe of doc/echomail.md, its configuration lines and commands
// taken from the doc itself with only their paths moved: the announcement
// is in the echo's area, not in BAD, and in a packet for the uplink.
TEST(EchomailPacket, RecipesOfTheDocsWorkAsPrinted) {
  SKIP_ON_WINDOWS("the recipes are the Linux board's, with crashmail");
  ScratchDir dir;
  WriteFile(dir / "UPLOADS.LST", GamesList());
  RunResult result =
      Tosser(dir, "recipes '" + std::string(QXLST_SOURCE_DIR) +
                      "/doc/echomail.md' --qxlst '" QXLST_BINARY
                      "' --upload-list UPLOADS.LST --recipe own "
                      "--recipe point");
  if (result.status == 77) GTEST_SKIP() << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
}

TEST(EchomailPacket, IftossGatesTheAnnouncement) {
  SKIP_ON_WINDOWS("iftoss reads the Linux build's packets");
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(PostOneNight(dir));
  for (const std::string& arguments : {ExpectArguments("in", "NEW.TXT"),
                                       ExpectArguments("big", "BIG.TXT")}) {
    RunResult result = Tosser(dir, arguments + " --reader iftoss");
    if (result.status == 77) GTEST_SKIP() << result.output;
    EXPECT_EQ(result.status, 0) << arguments << "\n" << result.output;
  }
}

// A file name that a reader could take for one of the message's own lines:
// its tear line ("---"), its origin, AREA:, the control lines. Each such
// line of the text shows with one blank in front (a ^A as "."), and the
// message's own tear line and origin are qxlst's.
void ExpectHostileNamesReadAsText(const std::string& reader) {
  struct Hostile {
    const char* label;
    std::string name;
    std::string shown;
  };
  const Hostile kRows[] = {
      {"a tear line", "---", "---"},
      {"an origin line", " * Origin: X", " * Origin: X"},
      {"an echo's tag", "AREA:X", "AREA:X"},
      {"a PATH line", "PATH: 1/1", "PATH: 1/1"},
      {"a SEEN-BY line", "SEEN-BY: 1/1", "SEEN-BY: 1/1"},
      {"a control line", "\x01PID: EVIL", ".PID: EVIL"},
  };
  for (const Hostile& row : kRows) {
    SCOPED_TRACE(reader + " reads " + row.label);
    ScratchDir dir;
    WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS"},
               Crlf(Join({Preamble(), AreaStart("Hostile"),
                          Entry(row.name, "987", "Looks like a line of the "
                                                 "message", "OLE BRUM"),
                          Entry("SAFE.ZIP", "41,000", "An ordinary file",
                                "OLE BRUM")})));
    ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
    std::string name = row.shown;
    name.resize(12, ' ');
    const Lines shown = Join(
        {fixture::MessageBanner(), AreaBlock("Hostile"),
         {" " + PlainFile(name, "987b", "Looks like a line of the message "),
          PlainFile("SAFE.ZIP    ", " 41k", "An ordinary file ")},
         fixture::MessageCreditLine()});
    WriteFile(dir / "SHOWN.TXT", Crlf(shown));
    RunResult result =
        Tosser(dir, ExpectArguments("in", "SHOWN.TXT") + " --reader " + reader);
    if (result.status == 77) GTEST_SKIP() << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
  }
}

TEST(EchomailPacket, CrashmailReadsHostileNamesAsText) {
  SKIP_ON_WINDOWS("the tosser reads the Linux build's packets");
  ExpectHostileNamesReadAsText("crashmail");
}

TEST(EchomailPacket, IftossReadsHostileNamesAsText) {
  SKIP_ON_WINDOWS("iftoss reads the Linux build's packets");
  ExpectHostileNamesReadAsText("iftoss");
}

// crashmail stores the look-alikes as text: the message's only tear and
// origin lines are its own, and no kludge or SEEN-BY came of a file name.
TEST(EchomailPacket, CrashmailReadsNoListingLineAsAControlLine) {
  SKIP_ON_WINDOWS("the tosser reads the Linux build's packets");
  ScratchDir dir;
  WriteBoard(dir, BoardHeader(), {"FILE=in /PKT=NORDLYS.FILES /MESS"},
             Crlf(Join({Preamble(), HostileArea()})));
  ASSERT_EQ(RunAtTheFixedClock(dir).status, 0);
  RunResult tossed = Tosser(dir, "toss in --area NORDLYS.FILES --address "
                                 "2:250/100 --uplink 2:250/1 --password "
                                 "SECRET --json");
  if (tossed.status == 77) GTEST_SKIP() << tossed.output;
  ASSERT_EQ(tossed.status, 0) << tossed.output;
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = tossed.output.find(what); at != std::string::npos;
         at = tossed.output.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  // The JSON text's line ends are "\\n".
  EXPECT_EQ(count("\\n---"), 1u) << tossed.output;
  EXPECT_EQ(count("\\n--- qxlst "), 1u) << tossed.output;
  EXPECT_EQ(count("\\n * Origin: "), 1u) << tossed.output;
  EXPECT_EQ(count("\\n * Origin: Nordlys BBS (2:250/100)\\n\""), 1u)
      << tossed.output;
  EXPECT_EQ(count("\\n  * Origin: X 987b"), 1u) << tossed.output;
  EXPECT_EQ(count("\"seenby\": \"250/1 100\""), 1u) << tossed.output;
  EXPECT_EQ(count("MSGID: 1/1"), 1u) << tossed.output;  // in the text only
}

}  // namespace
