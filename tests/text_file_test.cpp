#include "support/text_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/helper_thread.h"
#include "support/text_file_system.h"
#include "test_files.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kMiB = 1 << 20;

std::string Bytes(const char* data, std::size_t size) {
  return std::string(data, size);
}

// Every line up to the end, then one read past it, which must give an
// empty line and leave the file at its end.
Lines ReadAll(TextReader& reader) {
  Lines lines;
  Text line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    lines.emplace_back(line.View());
  }
  line.Assign("stale");
  reader.ReadLine(line);
  EXPECT_TRUE(line.Empty()) << "reading at end gave \"" << line.View() << "\"";
  EXPECT_TRUE(reader.AtEnd());
  return lines;
}

Lines ReadFileLines(const std::string& path, LineEnd* mode = nullptr) {
  TextReader reader;
  EXPECT_TRUE(reader.Open(path).opened());
  if (mode) *mode = reader.lineEnd();
  return ReadAll(reader);
}

struct ReadCase {
  const char* name;
  std::string bytes;
  Lines expected;
  LineEnd mode;
};

TEST(TextReader, ReadsLinesByTheDosRules) {
  const LineEnd kCr = LineEnd::kCarriageReturn;
  const LineEnd kLf = LineEnd::kLineFeed;
  const ReadCase cases[] = {
      {"CR LF", "ONE\r\nTWO\r\n", {"ONE", "TWO"}, kCr},
      {"CR alone ends a line", "ONE\rTWO\r", {"ONE", "TWO"}, kCr},
      {"lone LF is a character", "A\nB\r\nC\r\n", {"A\nB", "C"}, kCr},
      {"only one LF after a CR is skipped", "A\r\n\nB\r\n", {"A", "\nB"}, kCr},
      {"CR CR gives an empty line", "A\r\rB\r\n", {"A", "", "B"}, kCr},
      {"empty lines", "\r\n\r\n", {"", ""}, kCr},
      {"last line without line end", "A\r\nB", {"A", "B"}, kCr},
      {"empty file", "", {}, kLf},
      {"LF-only file", "ONE\nTWO\n\nFOUR", {"ONE", "TWO", "", "FOUR"}, kLf},
      {"a CR after the Ctrl-Z does not count", "ONE\nTWO\x1AX\r\nY\r\n",
       {"ONE", "TWO"}, kLf},
      {"a CR before the Ctrl-Z decides", "A\nB\r\x1A" "C\n", {"A\nB"}, kCr},
      {"Ctrl-Z ends the file", "A\r\nB\x1A" "C\r\nD\r\n", {"A", "B"}, kCr},
      {"Ctrl-Z at a line start is the end", "A\r\n\x1A\r\nB\r\n", {"A"}, kCr},
      {"Ctrl-Z first", "\x1A" "ABC\r\n", {}, kLf},
      {"NUL bytes are characters", Bytes("A\0B\r\n\0\r\n", 8),
       {Bytes("A\0B", 3), Bytes("\0", 1)}, kCr},
      {"CP437 bytes pass", "\xC9\xCD\xBB\xB0\xFF\r\n", {"\xC9\xCD\xBB\xB0\xFF"},
       kCr},
      {"255 characters are kept", std::string(255, 'y') + "\r\nZ\r\n",
       {std::string(255, 'y'), "Z"}, kCr},
      {"the rest of a long line is skipped",
       std::string(255, 'x') + "OVER\r\n\nNEXT\r\n",
       {std::string(255, 'x'), "\nNEXT"}, kCr},
      {"long line in an LF file", std::string(300, 'x') + "\nNEXT\n",
       {std::string(255, 'x'), "NEXT"}, kLf},
  };
  ScratchDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "IN.TXT", c.bytes);
    LineEnd mode;
    EXPECT_EQ(ReadFileLines(dir / "IN.TXT", &mode), c.expected);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST(TextReader, DecidesTheLineEndAtEveryOpen) {
  ScratchDir dir;
  TextReader reader;
  const struct {
    std::string bytes;
    Lines expected;
  } files[] = {
      {"A\nB\n", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"C\nD\n", {"C", "D"}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.bytes);
    WriteFile(dir / "IN.TXT", f.bytes);
    ASSERT_TRUE(reader.Open(dir / "IN.TXT").opened());
    EXPECT_EQ(ReadAll(reader), f.expected);
  }
}

// Lines and line ends that straddle the reader's buffer (1 MiB is a
// multiple of its size), in both modes, at several offsets around the
// boundary.
TEST(TextReader, LinesAcrossBufferBoundaries) {
  ScratchDir dir;
  for (std::size_t cr : {kMiB - 2, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB}) {
    SCOPED_TRACE(cr);
    std::string crlf = std::string(cr, 'A') + "\r\nB\r\nC\nD\r\n";
    WriteFile(dir / "CR.TXT", crlf);
    EXPECT_EQ(ReadFileLines(dir / "CR.TXT"),
              (Lines{std::string(255, 'A'), "B", "C\nD"}));

    std::string lf = std::string(cr, 'A') + "\nB\n\nC\n";
    WriteFile(dir / "LF.TXT", lf);
    EXPECT_EQ(ReadFileLines(dir / "LF.TXT"),
              (Lines{std::string(255, 'A'), "B", "", "C"}));

    // A Ctrl-Z around the boundary, alone or straight after a CR.
    std::string z = "X\r\n" + std::string(cr - 3, 'A') + "\x1A" "MORE\r\n";
    WriteFile(dir / "Z.TXT", z);
    EXPECT_EQ(ReadFileLines(dir / "Z.TXT"),
              (Lines{"X", std::string(255, 'A')}));
    WriteFile(dir / "CRZ.TXT", std::string(cr, 'A') + "\r\x1A\nMORE\r\n");
    EXPECT_EQ(ReadFileLines(dir / "CRZ.TXT"), (Lines{std::string(255, 'A')}));

    // The first CR decides, however far into the file it stands.
    std::string late = "A\nB\n" + std::string(cr, 'x') + "\rC\r\n";
    WriteFile(dir / "LATE.TXT", late);
    EXPECT_EQ(ReadFileLines(dir / "LATE.TXT"),
              (Lines{"A\nB\n" + std::string(251, 'x'), "C"}));
  }
}

// A view of a line must outlast the end test after it, which refills the
// buffer when the line ended right at its end; a line that crosses the
// end comes whole from the reader's own copy.
TEST(TextReader, ViewsOutlastTheEndTest) {
  ScratchDir dir;
  for (const char* end : {"\r\n", "\n", "\r"}) {
    for (std::size_t shift = 0; shift < 6; ++shift) {
      SCOPED_TRACE(testing::Message() << "end " << std::strlen(end)
                                      << (end[0] == '\n' ? " LF" : " CR")
                                      << ", shift " << shift);
      // The second line ends "shift" bytes short of the buffer's end (the
      // first comes through the reader's copy, as the first fill is made
      // within its read).
      std::size_t endLength = std::strlen(end);
      std::string second(kTextBufferSize - 2 * endLength - 4 - shift, 'A');
      second.replace(0, 6, "SECOND");
      Lines expected = {"ZERO", second.substr(0, 255), "THIRD LINE", "END"};
      std::string bytes;
      for (const std::string& line : {expected[0], second, expected[2],
                                      expected[3]}) {
        bytes += line + end;
      }
      WriteFile(dir / "VIEW.TXT", bytes);
      TextReader reader;
      ASSERT_TRUE(reader.Open(dir / "VIEW.TXT").opened());
      for (const std::string& want : expected) {
        std::string_view line = reader.ReadLineView();
        EXPECT_FALSE(reader.AtEnd() && &want != &expected.back());
        EXPECT_EQ(line, want);
      }
      EXPECT_TRUE(reader.AtEnd());
      EXPECT_TRUE(reader.ReadLineView().empty());
    }
  }
}

// Line ends at every offset of the reader's 64-byte blocks and across its
// buffers: lines of every length up to past two blocks, a CR LF split at
// each place, lone LFs inside lines in CR mode.
TEST(TextReader, LineEndsAtEveryPlaceOfItsBlocks) {
  ScratchDir dir;
  for (bool crMode : {true, false}) {
    SCOPED_TRACE(crMode ? "CR mode" : "LF mode");
    std::string bytes;
    Lines expected;
    for (std::size_t i = 0; bytes.size() < 3 * kTextBufferSize; ++i) {
      std::string line(i % 151, static_cast<char>('a' + i % 26));
      // A lone LF is a character in CR mode.
      if (crMode && i % 7 == 3 && line.size() >= 3) {
        line[line.size() / 2] = '\n';
      }
      expected.push_back(line);
      bytes += line;
      bytes += crMode ? (i % 5 == 0 ? "\r" : "\r\n") : "\n";
    }
    WriteFile(dir / "EDGES.TXT", bytes);
    EXPECT_EQ(ReadFileLines(dir / "EDGES.TXT"), expected);
  }
}

// A line of the asked length is taken as ReadLineView would take it, and
// any other is left for ReadLineView: lines of that length and around it,
// a CR inside one, a CR without its LF, in both modes and across buffers.
TEST(TextReader, TakesLinesOfOneLengthAsAnyRead) {
  ScratchDir dir;
  const std::string pieces[] = {"ABCDE\r\n", "ABCD\r\n",  "ABCDEF\r\n",
                                "AB\rDE\r\n", "ABCDE\r",   "\r\n",
                                "AB\nDE\r\n", "VWXYZ\r\n", "ABCDE\n"};
  for (bool crMode : {true, false}) {
    SCOPED_TRACE(crMode ? "CR mode" : "LF mode");
    std::string bytes = crMode ? "" : "FIRST\n";
    for (std::size_t i = 0; bytes.size() < 3 * kTextBufferSize; ++i) {
      const std::string& piece = pieces[(i * 7) % std::size(pieces)];
      bytes += crMode ? piece : piece.substr(0, piece.find('\r')) + "\n";
    }
    WriteFile(dir / "SAME.TXT", bytes);
    const Lines expected = ReadFileLines(dir / "SAME.TXT");
    TextReader reader;
    ASSERT_TRUE(reader.Open(dir / "SAME.TXT").opened());
    Lines lines;
    std::size_t taken = 0;
    while (!reader.AtEnd()) {
      std::string_view line;
      if (reader.TryReadLineOf(5, line)) {
        ++taken;
        EXPECT_EQ(line.size(), 5u);
      } else {
        line = reader.ReadLineView();
      }
      lines.emplace_back(line);
      EXPECT_EQ(reader.LinesRead(), lines.size());
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(taken > 0, crMode);
  }
}

TEST(TextReader, ManyShortLinesPastTheBuffer) {
  ScratchDir dir;
  std::string bytes;
  Lines expected;
  for (int i = 0; bytes.size() < 3 * kMiB; ++i) {
    expected.push_back("LINE " + std::to_string(i));
    bytes += expected.back() + "\r\n";
  }
  WriteFile(dir / "BIG.TXT", bytes);
  EXPECT_EQ(ReadFileLines(dir / "BIG.TXT"), expected);
}

// A FIFO cannot be looked through twice; the writer sends its bytes in
// small pieces so that line ends arrive split between reads.
TEST(TextReader, ReadsFromAFifo) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs in its file system";
#else
  signal(SIGPIPE, SIG_IGN);  // the reader may stop before the writer
  std::string bigLf;
  Lines bigLines;
  for (int i = 0; bigLf.size() < 3 * kMiB; ++i) {
    bigLines.push_back("ENTRY " + std::to_string(i));
    bigLf += bigLines.back() + "\n";
  }
  const struct {
    const char* name;
    std::string bytes;
    std::size_t piece;
    Lines expected;
  } cases[] = {
      {"CR LF", "ONE\r\nTWO\r\nA\nB\r\n", 1, {"ONE", "TWO", "A\nB"}},
      {"LF only", "ONE\nTWO\n", 3, {"ONE", "TWO"}},
      {"Ctrl-Z before any CR", "A\nB\x1A" "C\r\nD\r\n", 2, {"A", "B"}},
      {"CR then Ctrl-Z later", "A\rB\nC\r\x1A" "D\r\n", 1, {"A", "B\nC"}},
      {"more than the buffer, LF only", bigLf, 4096, bigLines},
  };
  ScratchDir dir;
  std::string fifo = dir / "FIFO";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread writer([&] {
      int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      for (std::size_t at = 0; at < c.bytes.size(); at += c.piece) {
        std::string_view piece = std::string_view(c.bytes).substr(at, c.piece);
        if (write(fd, piece.data(), piece.size()) < 0) break;
      }
      close(fd);
    });
    {
      TextReader reader;
      EXPECT_TRUE(reader.Open(fifo).opened());
      EXPECT_EQ(ReadAll(reader), c.expected);
    }
    writer.join();
  }
#endif
}

// An endless device with no CR in sight must not be read into memory
// while the line end is decided: the look stops and LF mode stands.
TEST(TextReader, EndlessDeviceWithoutCrOpensInLfMode) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no endless device like /dev/zero";
#endif
  TextReader reader;
  ASSERT_TRUE(reader.Open("/dev/zero").opened());
  EXPECT_EQ(reader.lineEnd(), LineEnd::kLineFeed);
  EXPECT_FALSE(reader.AtEnd());
}

TEST(TextReader, OpenReportsTheError) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "SUB"));
  TextReader reader;
  EXPECT_EQ(reader.Open(dir / "MISSING.TXT"), SystemError(ENOENT));
  EXPECT_EQ(reader.Open(dir / "SUB"), SystemError(EISDIR));
  EXPECT_EQ(reader.Open(""), SystemError(ENOENT));
  EXPECT_FALSE(reader.IsOpen());
}

TEST(TextWriter, WritesBytesUnchangedWithCrLf) {
  ScratchDir dir;
  std::string path = dir / "OUT.TXT";
  WriteFile(path, "old contents that must go away\r\n");
  TextWriter writer;
  ASSERT_EQ(writer.Create(path), 0);
  writer.WriteLine(Bytes("A\0\xC9\nB", 5));
  writer.Write("@CLS@");
  writer.WriteLine("");
  writer.EndLine();
  writer.Write("no line end");
  writer.Close();
  EXPECT_TRUE(SameBytes(
      Bytes("A\0\xC9\nB", 5) + "\r\n@CLS@\r\n\r\nno line end", ReadFile(path)));
}

// A view without storage (a field beyond the end of a short line) writes
// nothing; the sanitizer build checks that memcpy never sees its null
// pointer.
TEST(TextWriter, WritesAnEmptyViewWithoutStorageAsNothing) {
  ScratchDir dir;
  std::string path = dir / "OUT.TXT";
  TextWriter writer;
  ASSERT_EQ(writer.Create(path), 0);
  writer.Write(std::string_view{});
  writer.WriteLine(std::string_view{});
  writer.Write("A");
  writer.Close();
  EXPECT_EQ(ReadFile(path), "\r\nA");
}

// Buffered data must reach the file, whether written in many small pieces
// or in pieces larger than the buffer; a replacement, which goes to the
// disk along the way, too.
TEST(TextWriter, KeepsEveryByteOfLargeOutput) {
  for (Creation creation : {Creation::kTruncate, Creation::kReplace}) {
    ScratchDir dir;
    WriteFile(dir / "OUT.TXT", "yesterday");
    std::string expected;
    TextWriter writer;
    ASSERT_EQ(writer.Create(dir / "OUT.TXT", creation), 0);
    for (int i = 0; expected.size() < kWriteBackStretch + 3 * kMiB; ++i) {
      std::string line = "LINE " + std::to_string(i);
      writer.WriteLine(line);
      expected += line + "\r\n";
    }
    std::string huge(2 * kMiB + 7, 'H');
    writer.Write(huge);
    expected += huge;
    writer.WriteLine("TAIL");
    expected += "TAIL\r\n";
    writer.Close();
    FinishHelperWork();
    EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "OUT.TXT")));
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"OUT.TXT"}));
  }
}

// Pieces that end just before, on and just after the writer's block and
// its slack, and lines built in place, from every offset in a block.
TEST(TextWriter, KeepsEveryByteAtTheEdgesOfItsBlocks) {
  ScratchDir dir;
  std::string expected;
  TextWriter writer;
  ASSERT_EQ(writer.Create(dir / "OUT.TXT"), 0);
  const std::size_t sizes[] = {1,
                               kWriterSlack - 1,
                               kWriterSlack,
                               kWriterSlack + 1,
                               kWriterBlock - 1,
                               kWriterBlock,
                               kWriterBlock + 1,
                               3 * kWriterBlock + 5};
  char fill = 'a';
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) {
      std::string piece(size, fill);
      fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
      writer.Write(piece);
      expected += piece;
      char* room = writer.LineRoom(kWriterSlack - 2);
      std::memset(room, fill, kWriterSlack - 2);
      writer.CommitLine(kWriterSlack - 2 - size % 7);
      expected += std::string(kWriterSlack - 2 - size % 7, fill) + "\r\n";
    }
  }
  writer.Close();
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "OUT.TXT")));
}

TEST(TextWriter, RoundTripsThroughTheReader) {
  ScratchDir dir;
  const Lines lines = {"FIRST", "", "with\na lone LF", Bytes("\0\xDB", 2),
                       std::string(255, 'L')};
  TextWriter writer;
  ASSERT_EQ(writer.Create(dir / "OUT.TXT"), 0);
  for (const std::string& line : lines) writer.WriteLine(line);
  writer.Close();
  EXPECT_EQ(ReadFileLines(dir / "OUT.TXT"), lines);
}

#ifndef _WIN32
// Whether a thread of this process other than the caller blocks signal.
std::vector<bool> OtherThreadsBlock(int signal) {
  std::vector<bool> blocks;
  const std::string self = std::to_string(gettid());
  for (const std::string& task : ListDir("/proc/self/task")) {
    if (task == self) continue;
    const std::string status = ReadFile("/proc/self/task/" + task + "/status");
    const std::size_t at = status.find("SigBlk:\t");
    if (at == std::string::npos) continue;
    const unsigned long long mask =
        std::stoull(status.substr(at + 8, 16), nullptr, 16);
    blocks.push_back((mask >> (signal - 1)) & 1);
  }
  return blocks;
}

// Whether the calling thread blocks signal.
bool ThisThreadBlocks(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// The run's signals must never be handled on the helper thread, and
// starting it must leave the caller's mask as it was.
TEST(CloseLater, ClosesOnAThreadThatBlocksTheRunsSignals) {
  FileHandle held;
  held.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held.IsOpen());
  const int fd = held.fd();
  CloseLater(std::move(held));
  FinishHelperWork();
  errno = 0;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
    EXPECT_FALSE(ThisThreadBlocks(signal)) << "signal " << signal;
    const std::vector<bool> blocks = OtherThreadsBlock(signal);
    ASSERT_FALSE(blocks.empty()) << "no helper thread";
    for (bool blocked : blocks) EXPECT_TRUE(blocked) << "signal " << signal;
  }
}

// A removed file held open stays until the helper closes the hold.
TEST(CloseLater, KeepsARemovedFileUntilTheHoldIsClosed) {
  ScratchDir dir;
  WriteFile(dir / "OLD.TXT", std::string(kMiB, 'x'));
  TextReader reader;
  ASSERT_TRUE(reader.Open(dir / "OLD.TXT").opened());
  FileHandle held = reader.Hold();
  if (!held.IsOpen()) {
    GTEST_SKIP() << "the scratch directory's file system is not one that "
                    "frees a file at its last close";
  }
  const int fd = held.fd();
  reader.Close();
  ASSERT_EQ(unlink((dir / "OLD.TXT").c_str()), 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_nlink, 0u);  // removed, yet still there
  EXPECT_EQ(st.st_size, static_cast<off_t>(kMiB));
  CloseLater(std::move(held));
  FinishHelperWork();
  errno = 0;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

// The helper writes back through a descriptor of its own: the caller's
// number, closed and taken by another file, is never touched.
TEST(WriteBackLater, LeavesTheCallersDescriptorNumberAlone) {
  ScratchDir dir;
  const int first =
      open((dir / "A.TXT").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(first, 0);
  ASSERT_EQ(write(first, "first", 5), 5);
  WriteBackLater(first, 0, 5);
  ASSERT_EQ(close(first), 0);
  const int second =
      open((dir / "B.TXT").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(second, 0);
  FinishHelperWork();
  EXPECT_NE(fcntl(second, F_GETFD), -1);
  EXPECT_EQ(write(second, "second", 6), 6);
  EXPECT_EQ(close(second), 0);
  EXPECT_EQ(ReadFile(dir / "A.TXT"), "first");
  EXPECT_EQ(ReadFile(dir / "B.TXT"), "second");
}
#endif

TEST(TextWriter, CreateReportsTheError) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "SUB"));
  TextWriter writer;
  EXPECT_EQ(writer.Create(dir / "SUB"), EISDIR);
  EXPECT_EQ(writer.Create(dir / "NONE/OUT.TXT"), ENOENT);
  EXPECT_EQ(writer.Create(""), ENOENT);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"SUB"}));
}

// A killed run's temporary is told by its name alone: the process that
// made it, for this boot only.
TEST(FileReplacement, TemporaryMakerIsReadFromItsName) {
  const std::string boot = "-1a2b3c4d-";
  const struct {
    const char* name;
    unsigned long maker;
  } cases[] = {
      {".qxlst-4242-1a2b3c4d-x7q2m9", 4242},
      {".qxlst-4294967295-1a2b3c4d-abcdef", 4294967295UL},
      {".qxlst-4242-99999999-x7q2m9", 0},      // another boot
      {".qxlst--1a2b3c4d-x7q2m9", 0},          // no process
      {".qxlst-42a-1a2b3c4d-x7q2m9", 0},       // not a number
      {".qxlst-12345678901-1a2b3c4d-x", 0},    // past ten digits
      {".qxlst-x7q2m9", 0},                    // an older run's name
      {"NEW.TXT", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TemporaryMakerOf(c.name, boot), c.maker);
  }
}

}  // namespace
