// `--check` on an arbitrary board, then the board's run, both in-process
// in a scratch directory that holds a header, a footer and an inbound
// folder. The first byte says how the configuration is given:
//   even: as bytes (a two-byte little-endian length, a padding byte, the
//         configuration's bytes, then the upload list's);
//   odd:  as lines drawn from the tables of header keys and option words
//         (a padding byte, a count of lines, each line's choice and its
//         values: URLs with ports and schemes, addresses, tags, passwords),
//         then the upload list; bit 1 ends its lines with LF alone.
// The padding byte pads the list's start with blank preamble lines, so
// that what follows lies across the reader's 64 KiB buffer at changing
// offsets.
//
// The check must end with its summary and a status of 0 to 2 and write
// nothing. The run must then end as the check foretold (status 0 when it
// found no error, else a status that one of its errors names), leave the
// board's files as they were, and leave nothing but its listings and, in
// the inbound, whole packets under packets' names. Only a structured
// configuration is run, since only its paths are known.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_run.h"
#include "fuzz_support.h"
#include "run/board_state.h"
#include "run/check.h"
#include "run/configuration.h"
#include "support/console.h"
#include "support/text_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kHeader = "@0E@ New files on the board\r\n";
constexpr std::string_view kFooter = "@0A@ Thanks for calling!\r\n";
constexpr std::string_view kInbound = "INBOUND";

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  Check(d != nullptr);
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

std::string Mapped(std::string_view bytes, std::string_view alphabet) {
  std::string text;
  for (char c : bytes) {
    text += alphabet[static_cast<unsigned char>(c) % alphabet.size()];
  }
  return text;
}

// ---- the structured configuration -------------------------------------------

// The paths a value may name: the board's own files, the inbound, the
// listings' names and ones that are not there.
constexpr std::string_view kPaths[] = {
    "OUT.TXT",    "OUT.JSN",     "INBOUND",     "INBOUND/", "NOSUCH",
    "NOSUCH/X",   "HEADER.ANS",  "FOOTER.ANS",  "MISSING.ANS",
    "UPLOADS.LST", "QXLST.CFG",  "/dev/null"};
// Those a FILE= line may name: a listing of the header's name would be
// the job's to replace.
constexpr std::string_view kJobPaths[] = {
    "OUT.TXT", "OUT.JSN", "INBOUND", "INBOUND/", "NOSUCH", "NOSUCH/X",
    "UPLOADS.LST", "QXLST.CFG", "/dev/null"};

std::string Number(fuzz::InputFields& in) { return std::to_string(in.Word()); }

std::string UrlValue(fuzz::InputFields& in) {
  static constexpr std::string_view kSchemes[] = {"https://", "http://",
                                                  "HTTP://", "ftp://"};
  static constexpr std::string_view kHosts[] = {
      "bbs.example.org", "BBS.Example.ORG.", "10.0.0.1", "a..b"};
  static constexpr std::string_view kFolders[] = {"/files/", "", "/new files",
                                                  "/%7Esysop"};
  const std::uint8_t v = in.Byte();
  std::string url = std::string(kSchemes[v & 3]) + std::string(kHosts[v >> 2 & 3]);
  if (v & 16) url += ":" + Mapped(in.Counted(6), "0123456789x");
  return url + std::string(kFolders[v >> 5 & 3]);
}

std::string AddressValue(fuzz::InputFields& in) {
  const std::uint8_t v = in.Byte();
  if (v % 4 == 3) return Mapped(in.Counted(24), "0123456789:/.");
  std::string address = Number(in) + ":" + Number(in) + "/" + Number(in);
  if (v & 4) address += "." + Number(in);
  return address;
}

std::string TagValue(fuzz::InputFields& in) {
  switch (in.Byte() % 3) {
    case 0: return "NORDLYS.FILES";
    case 1: return std::string(36, 'T');
    default:
      return Mapped(in.Counted(40), "ABCXYZabc0189._-!$ /\x8e");
  }
}

// Counts in and out of the words' ranges, and what is no whole number.
std::string NumberValue(fuzz::InputFields& in) {
  static constexpr std::string_view kNumbers[] = {
      "1",  "14", "366", "367", "1000", "9999", "10000", "10001",
      "0",  "-1", "+5",  " 5",  "05",   "1e3",  "99999999999999999999"};
  const std::uint8_t v = in.Byte();
  if (v < 200) return std::string(kNumbers[v % std::size(kNumbers)]);
  return Mapped(in.Counted(12), "0123456789+- .x");
}

std::string PathValue(fuzz::InputFields& in) {
  const std::uint8_t v = in.Byte();
  if (v < 200) return std::string(kPaths[v % std::size(kPaths)]);
  return std::string(in.Counted(40));
}

std::string ValueOf(ValueKind kind, fuzz::InputFields& in) {
  switch (kind) {
    case ValueKind::kNone: return "";
    case ValueKind::kUrl: return UrlValue(in);
    case ValueKind::kUrlPattern: return UrlValue(in) + "/{area}/{file}";
    case ValueKind::kAddress: return AddressValue(in);
    case ValueKind::kTag: return TagValue(in);
    case ValueKind::kPath: return PathValue(in);
    case ValueKind::kSecret: return std::string(in.Counted(10));
    case ValueKind::kNumber: return NumberValue(in);
    case ValueKind::kChoice: {
      static constexpr std::string_view kOrders[] = {"MDY", "DMY", "dmy", "YMD",
                                                     "DMY ", ""};
      return std::string(kOrders[in.Byte() % std::size(kOrders)]);
    }
    case ValueKind::kName: {
      // Past the room of a subject (63) or an origin text (56), in UTF-8
      // with characters CP437 lacks, and with colour codes.
      static constexpr std::string_view kLong =
          "@0E@Nye filer p\xC3\xA5 Nordlys BBS i Troms\xC3\xB8 \xE2\x96\x91"
          " \xE2\x82\xAC alltid \xC3\xA5pen om natta@07@";
      const std::uint8_t v = in.Byte();
      if (v < 200) return std::string(in.Counted(40));
      return std::string(kLong.substr(0, kLong.size() - v % 50));
    }
    case ValueKind::kPattern: return std::string(in.Counted(40));
  }
  return "";
}

std::string KeyLine(fuzz::InputFields& in, std::uint8_t choice) {
  const std::span<const HeaderKey> keys = HeaderKeys();
  const HeaderKey& key = keys[(choice >> 2) % keys.size()];
  std::string line = std::string(key.key) + ValueOf(key.value, in);
  // One that only looks like the key: after a blank, or in lower case.
  if (choice & 0x80) {
    if (choice & 0x40) return " " + line;
    for (std::size_t i = 0; i < key.key.size(); ++i) {
      if (line[i] >= 'A' && line[i] <= 'Z') line[i] = static_cast<char>(line[i] + 32);
    }
  }
  return line;
}

std::string JobLine(fuzz::InputFields& in, std::uint8_t choice) {
  const std::span<const OptionWord> words = OptionWords();
  std::string line = std::string(kJobKey) +
                     std::string(kJobPaths[(choice >> 2) % std::size(kJobPaths)]);
  for (int n = in.Byte() % 7; n > 0; --n) {
    const OptionWord& word = words[in.Byte() % words.size()];
    line += " " + std::string(word.word);
    if (word.word.ends_with('=')) line += ValueOf(word.value, in);
  }
  return line;
}

// One line as the file holds it: no line end or end of file inside.
std::string WholeLine(std::string line) {
  std::erase_if(line, [](char c) { return c == '\r' || c == '\n' || c == '\x1A'; });
  return line;
}

// The configuration's lines from the input. The run writes where its
// FILE= lines say: only these lines name a path, and only of kPaths.
std::string StructuredConfiguration(fuzz::InputFields& in, bool lfOnly) {
  std::string config;
  for (int lines = in.Byte() % 25; lines > 0; --lines) {
    const std::uint8_t choice = in.Byte();
    std::string line;
    switch (choice & 3) {
      case 0:
      case 3: line = WholeLine(KeyLine(in, choice)); break;
      case 1: line = WholeLine(JobLine(in, choice)); break;
      case 2: line = WholeLine(std::string(in.Counted(80))); break;
    }
    if ((choice & 3) != 1 && line.starts_with(kJobKey)) line.insert(0, 1, 'X');
    config += line + (lfOnly ? "\n" : "\r\n");
  }
  return config;
}

// Whether the run reads UPLOADS.LST as its upload list: with another
// INPUT=, the name is free for a job's listing or feed, which the run may
// write there. Asked in the board's directory, before the run.
bool ReadsUploadsLst() {
  Settings settings;
  settings.configPath = "QXLST.CFG";
  ConfigFile file;
  // A configuration refused has the run read and write nothing.
  if (ReadConfiguration(settings, file)) return true;
  return SameFile(IdentityOfPath(settings.inputPath.View()),
                  IdentityOfPath("UPLOADS.LST"));
}

// ---- the run's leavings -----------------------------------------------------

// The statuses that the check's errors say a run ends with; none when it
// found no error.
std::set<int> ForetoldStatuses(const std::string& report) {
  std::set<int> statuses;
  static constexpr std::string_view kSays = "a run ends with ";
  for (std::size_t at = report.find(kSays); at != std::string::npos;
       at = report.find(kSays, at + 1)) {
    std::size_t digits = report.find("status ", at) + 7;
    int status = 0;
    while (digits < report.size() && report[digits] >= '0' && report[digits] <= '9') {
      status = status * 10 + (report[digits++] - '0');
    }
    statuses.insert(status);
  }
  return statuses;
}

bool IsPacketName(std::string_view name) {
  if (name.size() != 12 || !name.ends_with(".pkt")) return false;
  for (char c : name.substr(0, 8)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A packet as the tosser finds it: a type 2 header, at least one packed
// message, the text's NUL and the packet's closing two.
bool IsWholePacket(std::string_view bytes) {
  return bytes.size() > 58 + 14 + 20 && bytes[18] == 2 && bytes[19] == 0 &&
         bytes[58] == 2 && bytes[59] == 0 && bytes.ends_with(std::string_view("\0\0\0", 3));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceStandardOutput();
  InitConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::InputFields in(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const std::uint8_t mode = in.Byte();
  std::string config;
  int padding;
  if (mode & 1) {
    padding = in.Byte();
    config = StructuredConfiguration(in, mode & 2);
  } else {
    const std::size_t configSize = in.Word();
    padding = in.Byte();
    config = in.Bytes(configSize);
  }
  const std::string_view list = in.Rest();

  const std::string& dir = fuzz::ScratchDir();
  static const std::string configPath = fuzz::ScratchPath("QXLST.CFG");
  static const std::string listPath = fuzz::ScratchPath("UPLOADS.LST");
  static const std::string headerPath = fuzz::ScratchPath("HEADER.ANS");
  static const std::string footerPath = fuzz::ScratchPath("FOOTER.ANS");
  static const std::string inbound = [] {
    std::string path = fuzz::ScratchPath(kInbound);
    Check(mkdir(path.c_str(), 0700) == 0);
    return path;
  }();
  // The check reads relative paths from the current directory; libFuzzer
  // writes its corpus relative to the one it started in.
  static const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  static const int scratch =
      open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(home >= 0 && scratch >= 0);
  // Blank lines of the list's own line end, so that they change nothing
  // but where its lines fall.
  const std::string blankLine =
      std::string(63, ' ') +
      (list.find('\r') != std::string_view::npos ? "\r\n" : "\n");
  std::string padded;
  for (int i = padding * 4; i > 0; --i) padded += blankLine;
  padded.append(list);
  fuzz::WriteBytes(configPath, config);
  fuzz::WriteBytes(listPath, padded);
  fuzz::WriteBytes(headerPath, kHeader);
  fuzz::WriteBytes(footerPath, kFooter);
  const std::set<std::string> board = {"QXLST.CFG", "UPLOADS.LST", "HEADER.ANS",
                                       "FOOTER.ANS", std::string(kInbound)};

  Check(fchdir(scratch) == 0);
  CheckReport report = CheckBoard("QXLST.CFG", CheckDetail::kNotes);
  const bool listIsRead = ReadsUploadsLst();
  Check(fchdir(home) == 0);
  Check(report.status >= 0 && report.status <= 2);
  Check(report.text.size() >= 1 && report.text.back() == '\n');
  Check(report.text.find(" errors, ") != std::string::npos ||
        report.text.find(" error, ") != std::string::npos);
  Check(Names(dir) == board && Names(inbound).empty());
  // A configuration as bytes may name any path at all.
  if (!(mode & 1)) return 0;

  // A fixed packet clock: the run need not wait for its serials' second.
  const int status = fuzz::RunQxlstInScratch({.packetClock = 1719794400});
  const std::set<int> foretold = ForetoldStatuses(report.text);
  Check(report.status == 2 ? foretold.count(status) == 1 : status == 0);
  Check(fuzz::ReadBytes(configPath) == config);
  if (listIsRead) Check(fuzz::ReadBytes(listPath) == padded);
  Check(fuzz::ReadBytes(headerPath) == kHeader);
  Check(fuzz::ReadBytes(footerPath) == kFooter);

  for (const std::string& name : Names(dir)) {
    if (board.count(name)) continue;
    // The board's state, which packet and feed jobs keep: whole, and gone
    // before the next input, whose run is a first night again.
    if (name == kStateFileName) {
      Check(ParseBoardState(fuzz::ReadBytes(dir + "/" + name)).state.has_value());
      unlink((dir + "/" + name).c_str());
      continue;
    }
    // A listing, or the credit file of a run that ended on a refusal.
    Check(name == "OUT.TXT" || name == "OUT.JSN" || name == "NOSUCH" ||
          (status != 0 && name == "QXLST151.$$$"));
    unlink((dir + "/" + name).c_str());
  }
  for (const std::string& name : Names(inbound)) {
    Check(IsPacketName(name));
    const std::string packet = inbound + "/" + name;
    Check(IsWholePacket(fuzz::ReadBytes(packet)));
    unlink(packet.c_str());
  }
  return 0;
}
