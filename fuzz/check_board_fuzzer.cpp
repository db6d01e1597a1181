// `--check` on an arbitrary board: one input is a configuration and an
// upload list (a two-byte little-endian length, the configuration's bytes,
// then the list's), checked in a scratch directory. The check must end with
// its summary and a status of 0 to 2, and write nothing at all. A third
// leading byte pads the list's start with blank preamble lines, so that
// what follows lies across the reader's 64 KiB buffer at changing offsets.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "run/check.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t EntriesIn(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  Check(d != nullptr);
  std::size_t count = 0;
  while (dirent* entry = readdir(d)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") ++count;
  }
  closedir(d);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::size_t configSize = std::min<std::size_t>(data[0] | data[1] << 8,
                                                 rest.size());
  std::string_view config = rest.substr(0, configSize);
  std::string_view list = rest.substr(configSize);

  static const std::string configPath = fuzz::ScratchPath("QXLST.CFG");
  static const std::string listPath = fuzz::ScratchPath("UPLOADS.LST");
  // The check reads relative paths from the current directory; libFuzzer
  // writes its corpus relative to the one it started in.
  static const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  static const int scratch =
      open(fuzz::ScratchDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(home >= 0 && scratch >= 0);
  // Blank lines of the list's own line end, so that they change nothing
  // but where its lines fall.
  const std::string blankLine =
      std::string(63, ' ') +
      (list.find('\r') != std::string_view::npos ? "\r\n" : "\n");
  std::string padded;
  for (int i = data[2] * 4; i > 0; --i) padded += blankLine;
  padded.append(list);
  fuzz::WriteBytes(configPath, config);
  fuzz::WriteBytes(listPath, padded);

  Check(fchdir(scratch) == 0);
  CheckReport report = CheckBoard("QXLST.CFG", CheckDetail::kNotes);
  Check(fchdir(home) == 0);
  Check(report.status >= 0 && report.status <= 2);
  Check(report.text.size() >= 1 && report.text.back() == '\n');
  Check(report.text.find(" errors, ") != std::string::npos ||
        report.text.find(" error, ") != std::string::npos);
  Check(EntriesIn(fuzz::ScratchDir()) == 2);
  return 0;
}
