// Windows only: the file layer's Windows forms on the real file system
// (under Wine here): devices, identities, and listings that another
// program holds open.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/io_error.h"
#include "support/text_file.h"
#include "support/this_machine_windows.h"
#include "support/windows_files.h"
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
            OpenOutcome::kDeviceName);
  EXPECT_TRUE(reader.Open("NUL").opened());
  EXPECT_TRUE(reader.AtEnd());
}

// A console or a port that is opened can wait for ever: each kind that
// refuses devices refuses their names before any open.
TEST(WindowsFiles, DeviceNamesAreRefusedUnopened) {
  const struct {
    const char* path;
    FileKinds kinds;
  } cases[] = {
      {"CON.CFG", FileKinds::kNoCharacterDevice},
      {"conin$", FileKinds::kNoCharacterDevice},
      {"AUX", FileKinds::kRereadable},
      {"LPT1.TXT", FileKinds::kRegularOnly},
      {"\\\\.\\pipe\\qxlst-nobody", FileKinds::kRegularOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TextReader reader;
    EXPECT_EQ(reader.Open(c.path, c.kinds).outcome, OpenOutcome::kDeviceName);
  }
}

std::wstring InAnsiCodePage(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                    static_cast<int>(bytes.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(n));
  return wide;
}

// Well-formed UTF-8 with a byte above 0x7F is UTF-8; anything else, the
// overlong form and the encoded surrogate included, is the ANSI code page.
TEST(WindowsFiles, OneRuleTurnsAPathsBytesIntoItsName) {
  const struct {
    std::string path;
    std::wstring utf8;  // empty: the ANSI code page's reading
  } cases[] = {
      {"NEW.TXT", L"NEW.TXT"},
      {"\xC3\x85.TXT", L"\u00C5.TXT"},
      {"WWW\\\xE2\x82\xAC\\\xF0\x9F\x93\x81.TXT",
       L"WWW\\\u20AC\\\U0001F4C1.TXT"},
      {"\xC5.TXT", L""},
      {"\xC3\x85\xC5.TXT", L""},
      {"\xC0\xAF.TXT", L""},
      {"\xED\xA0\x80.TXT", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::wstring name = WideNameOf(c.path);
    EXPECT_EQ(name, c.utf8.empty() ? InAnsiCodePage(c.path) : c.utf8);
    EXPECT_EQ(WideNameOf(NarrowNameOf(name)), name);
  }
}

// Under Wine a name the UTF-8 way is the same name on the Linux side.
TEST(WindowsFiles, AUtf8PathMakesTheFileOfThatName) {
  ScratchDir dir;
  TextWriter writer;
  WriteListing(writer, dir / "\xC3\x85.TXT", "today");
  writer.Close();
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"\xC3\x85.TXT"});
  TextReader reader;
  EXPECT_TRUE(
      reader.Open(dir / "\xC3\x85.TXT", FileKinds::kRegularOnly).opened());
}

// Past MAX_PATH Windows answers "not found" and Wine opens the file: both
// say that the name is too long.
TEST(WindowsFiles, APathPastMaxPathIsTooLong) {
  const std::string folder(100, 'A');
  const std::string path = folder + "\\" + folder + "\\" + folder + "\\Q.CFG";
  TextReader reader;
  EXPECT_EQ(reader.Open(path, FileKinds::kNoCharacterDevice),
            SystemError(ENAMETOOLONG));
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

// A process of this test program that never runs a line: started
// suspended, and ended (and waited for) when this ends or on End.
class IdleProcess {
 public:
  IdleProcess() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(self, nullptr, nullptr, nullptr, FALSE,
                              CREATE_SUSPENDED, nullptr, nullptr, &startup,
                              &process_);
  }
  ~IdleProcess() { End(); }
  bool started() const { return started_; }
  std::string pid() const { return std::to_string(process_.dwProcessId); }
  void End() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    started_ = false;
  }

 private:
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
};

// A killed run's temporary (its process has ended, this boot) goes when
// the next listing beside it is made; each row's file stays beside it.
TEST(WindowsFiles, KilledRunsTemporaryGoesAndOnlyIt) {
  IdleProcess running, killed;
  ASSERT_TRUE(running.started() && killed.started());
  killed.End();
  const std::string boot = BootId();
  ASSERT_EQ(boot.size(), 8u);
  std::string anotherBoot = boot;
  anotherBoot[7] = anotherBoot[7] == '0' ? '1' : '0';
  const std::string killedOnes = ".qxlst-" + killed.pid() + "-" + boot + "-";
  const struct {
    const char* name;
    std::string kept;
    bool folder;
  } cases[] = {
      {"a process that runs",
       ".qxlst-" + running.pid() + "-" + boot + "-bbbbbb", false},
      {"another boot", ".qxlst-" + killed.pid() + "-" + anotherBoot + "-cccccc",
       false},
      {"a folder", killedOnes + "dddddd", true},
      {"no process id", ".qxlst-0x" + killed.pid() + "-" + boot + "-eeeeee",
       false},
      {"the older name", ".qxlst-ffffff", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / (killedOnes + "aaaaaa"), "half of a listing\r\n");
    if (c.folder) {
      ASSERT_TRUE(CreateDirectoryA((dir / c.kept).c_str(), nullptr));
    } else {
      WriteFile(dir / c.kept, "half of a listing\r\n");
    }
    TextWriter writer;
    WriteListing(writer, dir / "NEW.TXT", "today");
    writer.Close();
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{c.kept, "NEW.TXT"}));
  }
}

}  // namespace
