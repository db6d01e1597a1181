// generate_upload_list: writes a large upload list for the benchmark.
//   generate_upload_list [--entries N] [--areas N] [--uploaders N]
//                        [--seed N] [--sysop NAME] OUTPUT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "upload_list_generator.h"

namespace {

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: generate_upload_list [--entries N] [--areas N] "
               "[--uploaders N] [--seed N] [--sysop NAME] OUTPUT\n");
  // Status 2 marks a bad command line; a file that can't be opened or written ends main with 1.
  std::exit(2);
}

// Returns only for text that strtoull reads to its end: "" stops at end == text, "12x" at the
// leftover 'x'. Overflow shows only in errno, which is cleared first because success leaves it
// alone.
std::uint64_t Number(const char* text) {
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') Usage();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  ListShape shape;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An option given last, without its value, matches no branch and ends in Usage, as does a
    // second output name.
    bool hasValue = i + 1 < argc;
    if (arg == "--entries" && hasValue) {
      shape.entries = Number(argv[++i]);
    } else if (arg == "--areas" && hasValue) {
      shape.areas = static_cast<std::uint32_t>(Number(argv[++i]));
    } else if (arg == "--uploaders" && hasValue) {
      shape.uploaders = static_cast<std::uint32_t>(Number(argv[++i]));
    } else if (arg == "--seed" && hasValue) {
      shape.seed = Number(argv[++i]);
    } else if (arg == "--sysop" && hasValue) {
      shape.sysop = argv[++i];
    } else if (!output && !arg.starts_with("--")) {
      output = argv[i];
    } else {
      Usage();
    }
  }
  // Checked before fopen, whose "wb" would already have emptied an existing output file.
  if (!output || shape.areas == 0 || shape.uploaders == 0 ||
      shape.uploaders > MaxUploaders() || shape.sysop.size() > 23) {
    Usage();
  }
  std::FILE* out = std::fopen(output, "wb");
  if (!out) {
    std::fprintf(stderr, "generate_upload_list: %s: %s\n", output,
                 std::strerror(errno));
    return 1;
  }
  bool written = WriteUploadList(shape, out);
  // fclose comes first so that it runs even after a failed write; it also reports buffered bytes
  // that could not be written out.
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "generate_upload_list: writing %s: %s\n", output,
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
