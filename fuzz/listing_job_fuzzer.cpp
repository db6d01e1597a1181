// The whole run in-process on an arbitrary upload list, its jobs decoded
// from FILE= lines as a run decodes them, with fuzzed HIDE= patterns and
// real header and footer files, in a scratch directory. The input: a byte
// of layout (bits 0-1 the number of HIDE= lines, bit 2 a second job), a
// byte of option words per job, a byte giving the length of the patterns'
// text (its lines are the patterns), that text, then the upload list.
//
// Every run must end on a road of the program, leave the board's files as
// they were, leave no temporary file and no lock file (and no credit file
// after a good night), and each listing that it leaves must be whole CR LF
// lines that hold the header and footer files' lines when it has them.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_run.h"
#include "fuzz_support.h"
#include "support/console.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kHeader = "@CLS@@0E@ New files on the board\r\n@07@";
constexpr std::string_view kFooter = "@0A@ Thanks for calling!\r\n";

// Option words by bit: a job's byte switches each on.
constexpr std::string_view kWords[] = {
    "/MESS", "/COLOUR", "/ACK", "/TOTALS",
    "/ALL",  "/HEAD=HEADER.ANS", "/FOOT=FOOTER.ANS", "/HEAD=MISSING.ANS"};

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

bool WholeCrLfLines(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (!bytes.ends_with("\r\n")) return false;
  for (std::size_t i = bytes.find('\r'); i != std::string_view::npos;
       i = bytes.find('\r', i + 1)) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return false;
  }
  return true;
}

// A pattern as a HIDE= line can carry it: no line end, no end of file.
std::string AsPattern(std::string_view text) {
  std::string pattern;
  for (char c : text.substr(0, 200)) {
    if (c != '\r' && c != '\n' && c != '\x1A') pattern += c;
  }
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceStandardOutput();
  InitConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4) return 0;
  const int hides = data[0] & 3;
  const int jobs = data[0] & 4 ? 2 : 1;
  const std::size_t patternsSize = std::min<std::size_t>(data[3], size - 4);
  std::string_view patterns(reinterpret_cast<const char*>(data) + 4,
                            patternsSize);
  std::string_view list(reinterpret_cast<const char*>(data) + 4 + patternsSize,
                        size - 4 - patternsSize);

  std::string config = "SYSOP=LARS TVEDT\r\nBBS=Nordlys BBS\r\n";
  for (int i = 0; i < hides && !patterns.empty(); ++i) {
    std::size_t end = patterns.find('\n');
    config += "HIDE=" + AsPattern(patterns.substr(0, end)) + "\r\n";
    patterns = end == std::string_view::npos ? "" : patterns.substr(end + 1);
  }
  config += "INPUT=UPLOADS.LST\r\n";
  std::vector<bool> headed, footed;
  for (int job = 0; job < jobs; ++job) {
    config += "FILE=OUT" + std::to_string(job) + ".TXT";
    for (int bit = 0; bit < 8; ++bit) {
      if (data[1 + job] & (1 << bit)) config += " " + std::string(kWords[bit]);
    }
    config += "\r\n";
    // The last /HEAD= word wins.
    headed.push_back((data[1 + job] & 0xA0) == 0x20);
    footed.push_back((data[1 + job] & 0x40) != 0);
  }

  const std::string& dir = fuzz::ScratchDir();
  static const std::string configPath = fuzz::ScratchPath("QXLST.CFG");
  static const std::string listPath = fuzz::ScratchPath("UPLOADS.LST");
  static const std::string headerPath = fuzz::ScratchPath("HEADER.ANS");
  static const std::string footerPath = fuzz::ScratchPath("FOOTER.ANS");
  static const std::string creditPath = fuzz::ScratchPath("QXLST151.$$$");
  static const std::string outPaths[] = {fuzz::ScratchPath("OUT0.TXT"),
                                         fuzz::ScratchPath("OUT1.TXT")};
  fuzz::WriteBytes(configPath, config);
  fuzz::WriteBytes(listPath, list);
  fuzz::WriteBytes(headerPath, kHeader);
  fuzz::WriteBytes(footerPath, kFooter);
  for (const std::string& out : outPaths) unlink(out.c_str());
  unlink(creditPath.c_str());

  const int status = fuzz::RunQxlstInScratch();

  // A good night, a job refused (a listing that cannot be made, a header
  // that cannot be read); the scratch directory gives no other road.
  Check(status == 0 || status == 7);
  Check(fuzz::ReadBytes(configPath) == config);
  Check(fuzz::ReadBytes(listPath) == list);
  Check(fuzz::ReadBytes(headerPath) == kHeader);
  Check(fuzz::ReadBytes(footerPath) == kFooter);

  std::set<std::string> allowed = {"QXLST.CFG", "UPLOADS.LST", "HEADER.ANS",
                                   "FOOTER.ANS", "OUT0.TXT", "OUT1.TXT"};
  if (status != 0) allowed.insert("QXLST151.$$$");
  for (const std::string& name : Names(dir)) Check(allowed.count(name) == 1);

  for (int job = 0; job < jobs; ++job) {
    if (access(outPaths[job].c_str(), F_OK) != 0) continue;
    const std::string listing = fuzz::ReadBytes(outPaths[job]);
    Check(WholeCrLfLines(listing));
    // After the banner, and before the credit line, each with a CR LF.
    if (status != 0) continue;
    if (headed[job]) {
      Check(listing.find("\r\n@CLS@@0E@ New files on the board\r\n@07@\r\n") !=
            std::string::npos);
    }
    if (footed[job]) {
      Check(listing.find("\r\n@0A@ Thanks for calling!\r\n") != std::string::npos);
    }
  }
  return 0;
}
