// For check_nightly.sh: runs a batch file in this program's console at
// code page 437, the OEM code page of a command prompt in the USA, then
// prints what the console shows, one "screen: " line per row in UTF-8,
// and the code page the batch file left it at: what a sysop sees who reads
// qxlst.log by README-WINDOWS.txt's commands. Wine gives it a console
// only when it is started from a terminal (check_nightly.sh uses script).
// Usage: console_screen.exe BATCH_FILE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 64;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "no console: %lu\n", GetLastError());
    return 70;
  }
  if (!SetConsoleOutputCP(437) || !SetConsoleCP(437)) return 71;
  // Wide and tall enough that no line of a short log wraps or scrolls away.
  if (!SetConsoleScreenBufferSize(out, COORD{200, 500})) return 72;
  // A clear screen: only the batch file's output is read back.
  DWORD written = 0;
  FillConsoleOutputCharacterW(out, L' ', 200 * 500, COORD{0, 0}, &written);
  SetConsoleCursorPosition(out, COORD{0, 0});

  // The console's own handles, not the ones this program was given, so
  // that cmd writes to the console and the console decodes what it writes.
  std::wstring command = L"cmd /d /c \"";
  command += argv[1];
  command += L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &child))
    return 73;
  WaitForSingleObject(child.hProcess, INFINITE);

  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return 74;
  std::vector<wchar_t> row(info.dwSize.X);
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(out, row.data(), info.dwSize.X,
                                     COORD{0, y}, &read))
      return 75;
    while (read > 0 && row[read - 1] == L' ') --read;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, row.data(), int(read),
                                    nullptr, 0, nullptr, nullptr);
    std::string line(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, row.data(), int(read), line.data(),
                        bytes, nullptr, nullptr);
    std::printf("screen: %s\n", line.c_str());
  }
  std::printf("code page: %u\n", GetConsoleOutputCP());
  return 0;
}
