// TextReader::Open with FileKinds::kRegularOnly: the header and footer
// files must be regular, and a FIFO must be refused without waiting for a
// writer that may never come.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "e2e_support.h"
#include "support/text_file.h"

namespace {

TEST(TextReader, RegularOnlyRefusesEveryOtherKind) {
  ScratchDir dir;
  WriteFile(dir / "FILE.TXT", "one\ntwo\n");
  ASSERT_EQ(mkdir((dir / "DIR").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0600), 0);
  const struct {
    std::string path;
    OpenResult regularOnly;  // the result with kRegularOnly
  } cases[] = {
      {dir / "FILE.TXT", {}},
      {dir / "PIPE", {OpenOutcome::kNotRegular}},
      {"/dev/null", {OpenOutcome::kNotRegular}},
      {dir / "DIR", SystemError(EISDIR)},
      {dir / "NOPE.TXT", SystemError(ENOENT)},
  };
  // An open that waited for the FIFO's writer would hang here: the alarm
  // ends the test binary instead.
  alarm(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TextReader reader;
    EXPECT_EQ(reader.Open(c.path, FileKinds::kRegularOnly), c.regularOnly);
    EXPECT_EQ(reader.IsOpen(), c.regularOnly.opened());
  }
  alarm(0);
}

// Opened so, a file reads as any other: its line end decided, whole.
TEST(TextReader, RegularOnlyReadsAsUsual) {
  ScratchDir dir;
  WriteFile(dir / "FILE.TXT", "one\ntwo\n");
  TextReader reader;
  ASSERT_TRUE(reader.Open(dir / "FILE.TXT", FileKinds::kRegularOnly).opened());
  EXPECT_EQ(reader.lineEnd(), LineEnd::kLineFeed);
  Text line;
  reader.ReadLine(line);
  EXPECT_EQ(line.View(), "one");
  reader.ReadLine(line);
  EXPECT_EQ(line.View(), "two");
  EXPECT_TRUE(reader.AtEnd());
  reader.Close();
}

}  // namespace
