// Windows only: the console's events end a run as the signals do on Linux.
// They come from the console itself, so the run is started in a process
// group of its own on this test's console; Wine cannot send them, so under
// Wine the tests are skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The program under test, beside this test's folder unless QXLST_PROGRAM
// names it.
std::string ProgramPath() {
  if (const char* given = std::getenv("QXLST_PROGRAM")) return given;
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, n);
  path = path.substr(0, path.find_last_of("\\/"));
  return path.substr(0, path.find_last_of("\\/")) + "\\qxlst.exe";
}

// A list long enough that the run is caught inside its listing.
std::string ManyAreas() {
  std::vector<std::string> lines = {std::string(79, '-')};
  for (int area = 0; area < 20000; ++area) {
    lines.push_back("  Area " + std::to_string(area));
    lines.insert(lines.end(), {"File Name", "---------", "", ""});
    lines.push_back("ARJ275.ZIP        312,874 2026-12-15    ARJ archiver");
    lines.push_back("                KARI NORDMANN           with docs");
    lines.push_back("");
    lines.push_back(std::string(79, '-'));
  }
  lines.pop_back();
  return Crlf(lines);
}

bool HasTemporaryFile(const std::string& dir) {
  for (const std::string& name : ListDir(dir)) {
    if (name.rfind(".qxlst-", 0) == 0) return true;
  }
  return false;
}

// Starts qxlst in dir in a new process group, its output into a pipe that
// nobody reads, sends event once its temporary listing exists, and
// returns its exit status.
DWORD InterruptRun(const std::string& dir, DWORD event) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 0xFFFF;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process;
  std::string command = "\"";
  command.append(ProgramPath()).append("\" QXLST.CFG");
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                      CREATE_NEW_PROCESS_GROUP, nullptr, dir.c_str(), &startup,
                      &process)) {
    return 0xFFFF;
  }
  CloseHandle(writeEnd);
  for (int i = 0; i < 3000 && !HasTemporaryFile(dir); ++i) Sleep(10);
  GenerateConsoleCtrlEvent(event, process.dwProcessId);
  DWORD status = 0xFFFF;
  if (WaitForSingleObject(process.hProcess, 30'000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  } else {
    TerminateProcess(process.hProcess, 0xFFFF);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(readEnd);
  return status;
}

TEST(WindowsConsole, CtrlBreakEndsWith255RemovingTheUnfinishedListing) {
  if (UnderWine()) GTEST_SKIP() << "Wine cannot send console events";
  ScratchDir dir;
  WriteFile(dir / "QXLST.CFG",
            Crlf({"SYSOP=Lars Tvedt", "BBS=Nordlys BBS", "INPUT=UPLOADS.LST",
                  "FILE=OUT.TXT"}));
  WriteFile(dir / "UPLOADS.LST", ManyAreas());
  WriteFile(dir / "OUT.TXT", "yesterday's listing\r\n");
  EXPECT_EQ(InterruptRun(dir.path(), CTRL_BREAK_EVENT), 255u);
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"), "yesterday's listing\r\n");
  // The credit file stays, as on every road that ends a run early.
  EXPECT_EQ(ListDir(dir.path()),
            (std::vector<std::string>{"OUT.TXT", "QXLST.CFG", "QXLST151.$$$",
                                      "UPLOADS.LST"}));
}

}  // namespace
