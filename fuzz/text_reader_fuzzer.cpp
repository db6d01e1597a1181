// TextReader on arbitrary bytes, from a regular file (also placed across a
// buffer boundary) and from a pipe, the two ways it decides the line end:
// it must give exactly the lines the rules give, never more than 255
// bytes, never the line-end byte inside, and each line's view must still
// hold it after the end test that follows its read.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/text_file.h"

namespace {

constexpr std::size_t kPipeCapacity = 60000;  // below the kernel's 64 KiB

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadAndCompare(TextReader& reader, const fuzz::ReferenceFile& want) {
  Check((reader.lineEnd() == LineEnd::kCarriageReturn) == want.crLineEnds);
  const char lineEnd = want.crLineEnds ? '\r' : '\n';
  Text line;
  for (const std::string& expected : want.lines) {
    Check(!reader.AtEnd());
    std::string_view view = reader.ReadLineView();
    // The view must outlast the end test after it, as the walk's does.
    reader.AtEnd();
    Check(view.size() <= 255);
    Check(view.find(lineEnd) == std::string_view::npos);
    Check(view == expected);
  }
  // At end: an empty line, and still at end.
  for (int i = 0; i < 2; ++i) {
    Check(reader.AtEnd());
    reader.ReadLine(line);
    Check(line.Empty());
  }
  reader.Close();
}

// Filler lines put the input across the end of the reader's first buffer;
// the first byte chooses how much of the input lies before it. Long filler
// lines (cut at 255) keep the lines before it few, and each input fast.
std::string AcrossABufferBoundary(std::string_view bytes, bool crLineEnds) {
  constexpr std::size_t kBoundary = kTextBufferSize;
  std::size_t before =
      bytes.empty() ? 0
                    : static_cast<unsigned char>(bytes[0]) % (bytes.size() + 1);
  std::string line = std::string(8000, 'x') + (crLineEnds ? "\r\n" : "\n");
  std::string file;
  file.reserve(kBoundary + bytes.size());
  while (file.size() + line.size() <= kBoundary - before) file += line;
  file.append(kBoundary - before - file.size(), 'y');
  file.append(bytes);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::ReferenceFile want = fuzz::ReadByTheRules(bytes);

  static const std::string path = fuzz::ScratchPath("INPUT.TXT");
  fuzz::WriteBytes(path, bytes);
  // Kept between inputs, as the driver keeps its readers, so that only the
  // first input pays for the large buffer.
  static TextReader file;
  Check(file.Open(path).opened());
  ReadAndCompare(file, want);

  {
    std::string large = AcrossABufferBoundary(bytes, want.crLineEnds);
    fuzz::WriteBytes(path, large);
    Check(file.Open(path).opened());
    ReadAndCompare(file, fuzz::ReadByTheRules(large));
  }

  if (size > kPipeCapacity) return 0;
  int ends[2];
  Check(pipe(ends) == 0);
  Check(write(ends[1], data, size) == static_cast<ssize_t>(size));
  close(ends[1]);
  static TextReader piped;
  Check(piped.Open("/proc/self/fd/" + std::to_string(ends[0])).opened());
  close(ends[0]);
  ReadAndCompare(piped, want);
  return 0;
}
