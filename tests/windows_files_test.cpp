// Windows only: the file layer's Windows forms on the real file system
// (under Wine here): devices, identities, and listings that another
// program holds open.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/io_error.h"
#include "support/text_file.h"
#include "test_files.h"

namespace {

// Opens path as a board showing it to a caller might: reading, without
// letting anyone delete or rename it, for the given time.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, std::chrono::milliseconds time)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
        closer_([this, time] {
          std::this_thread::sleep_for(time);
          CloseHandle(handle_);
        }) {}
  ~HeldOpen() { closer_.join(); }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
  std::thread closer_;
};

void WriteListing(TextWriter& writer, const std::string& path,
                  std::string_view line) {
  ASSERT_EQ(writer.Create(path, Creation::kReplace), 0);
  writer.WriteLine(line);
}

TEST(WindowsFiles, NulIsWrittenAndNeverDeleted) {
  TextWriter writer;
  ASSERT_EQ(writer.Create("NUL", Creation::kReplace), 0);
  writer.WriteLine("nothing listed");
  EXPECT_NO_THROW(writer.CloseAndDelete());
  ASSERT_EQ(writer.Create("nul", Creation::kReplace), 0);
  writer.WriteLine("a listing");
  EXPECT_NO_THROW(writer.Close());
  TextReader reader;
  EXPECT_EQ(reader.Open("NUL", FileKinds::kRereadable).outcome,
            OpenOutcome::kNotRereadable);
  EXPECT_TRUE(reader.Open("NUL").opened());
  EXPECT_TRUE(reader.AtEnd());
}

TEST(WindowsFiles, OneFileHowEverItIsSpelt) {
  ScratchDir dir;
  WriteFile(dir / "LIST.TXT", "x\r\n");
  WriteFile(dir / "OTHER.TXT", "x\r\n");
  std::string backslashed = dir.path();
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  FileIdentity file = IdentityOfPath(dir / "LIST.TXT");
  ASSERT_TRUE(file.known);
  EXPECT_TRUE(file.regular);
  EXPECT_TRUE(SameFile(file, IdentityOfPath(backslashed + "\\list.txt")));
  EXPECT_TRUE(SameFile(file, IdentityOfPath(dir / "./LIST.TXT")));
  EXPECT_FALSE(SameFile(file, IdentityOfPath(dir / "OTHER.TXT")));
  EXPECT_FALSE(IdentityOfPath(dir / "MISSING.TXT").known);
}

// The temporary file is deleted while the writer still holds it open,
// which only a file opened for sharing its deletion allows.
TEST(WindowsFiles, UnfinishedListingLeavesNoTemporaryFile) {
  ScratchDir dir;
  WriteFile(dir / "NEW.TXT", "yesterday\r\n");
  {
    TextWriter writer;
    WriteListing(writer, dir / "NEW.TXT", "half of today");
  }
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"NEW.TXT"});
  EXPECT_EQ(ReadFile(dir / "NEW.TXT"), "yesterday\r\n");
}

// As the Linux build keeps the permission bits.
TEST(WindowsFiles, ReplacedListingKeepsItsAttributes) {
  ScratchDir dir;
  const std::string path = dir / "NEW.TXT";
  WriteFile(path, "yesterday\r\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  TextWriter writer;
  WriteListing(writer, path, "today");
  writer.Close();
  EXPECT_EQ(ReadFile(path), "today\r\n");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN,
            DWORD{FILE_ATTRIBUTE_HIDDEN});
}

TEST(WindowsFiles, ListingHeldOpenForAMomentIsReplacedOnceFree) {
  ScratchDir dir;
  WriteFile(dir / "NEW.TXT", "yesterday\r\n");
  TextWriter writer;
  WriteListing(writer, dir / "NEW.TXT", "today");
  {
    HeldOpen board(dir / "NEW.TXT", std::chrono::milliseconds(1500));
    ASSERT_TRUE(board.ok());
    EXPECT_NO_THROW(writer.Close());
  }
  EXPECT_EQ(ReadFile(dir / "NEW.TXT"), "today\r\n");
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"NEW.TXT"});
}

TEST(WindowsFiles, EmptyListingHeldOpenForAMomentIsDeletedOnceFree) {
  ScratchDir dir;
  WriteFile(dir / "NEW.TXT", "yesterday\r\n");
  TextWriter writer;
  WriteListing(writer, dir / "NEW.TXT", "");
  {
    HeldOpen board(dir / "NEW.TXT", std::chrono::milliseconds(1500));
    ASSERT_TRUE(board.ok());
    EXPECT_NO_THROW(writer.CloseAndDelete());
  }
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// After 10 seconds the replacement is reported: access denied, as on
// Linux's EACCES, with yesterday's listing intact and no temporary file.
TEST(WindowsFiles, ListingHeldOpenTooLongIsReported) {
  ScratchDir dir;
  WriteFile(dir / "NEW.TXT", "yesterday\r\n");
  int error = 0;
  std::string doing;
  {
    HeldOpen board(dir / "NEW.TXT", std::chrono::milliseconds(12'000));
    ASSERT_TRUE(board.ok());
    auto start = std::chrono::steady_clock::now();
    try {
      TextWriter writer;
      WriteListing(writer, dir / "NEW.TXT", "today");
      writer.Close();
    } catch (const IoError& failure) {
      error = failure.error();
      doing = failure.doing() + " " + failure.path();
    }
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(9'500));
  }
  EXPECT_EQ(error, 13);
  EXPECT_EQ(doing, "replacing " + (dir / "NEW.TXT"));
  EXPECT_EQ(ReadFile(dir / "NEW.TXT"), "yesterday\r\n");
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"NEW.TXT"});
}

}  // namespace
