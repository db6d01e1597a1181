// A helper of the Windows end-to-end tests: opens FILE as soon as it can,
// denying others its reading and its deletion, as a virus scanner or a
// backup program may while a file is written; says "held" (or "not held:
// error N") on standard output, keeps it for MILLISECONDS and lets it go.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qxlst_file_holder FILE MILLISECONDS\n", stderr);
    return 2;
  }
  // Sharing its writing, it opens while the run still writes the file.
  const ULONGLONG deadline = GetTickCount64() + 30'000;
  HANDLE file;
  while ((file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr)) == INVALID_HANDLE_VALUE &&
         GetTickCount64() < deadline) {
    Sleep(5);
  }
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("not held: error %lu\n", GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::atol(argv[2])));
  CloseHandle(file);
  return 0;
}
