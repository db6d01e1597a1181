// Shared by the Windows forms of the file layer: handles opened the way
// POSIX opens files (every sharing allowed, so that others may read,
// rename or delete as they could on Linux), as C runtime descriptors.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "support/windows_errors.h"

// Every sharing mode: a file open here never stops another program from
// reading it, nor the run's own interruption handler from deleting it.
inline constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How long a file that another program holds open (the board showing a
// listing, a virus scanner) is waited for before its replacement or
// deletion is reported as failed.
inline constexpr DWORD kBusyPatienceMs = 10'000;

// The wide name the system is given for path's bytes, in every file call
// of the Windows layer: a path that is well-formed UTF-8 holding a byte
// above 0x7F as UTF-8 (a configuration saved as UTF-8), any other in the
// ANSI code page, as the narrow calls would take it.
std::wstring WideNameOf(std::string_view path);
// A wide name as UTF-8, which WideNameOf takes back to the same name.
std::string NarrowNameOf(std::wstring_view name);

// CreateFileW of WideNameOf(path) with every sharing mode;
// INVALID_HANDLE_VALUE with errno set on failure (EISDIR for a directory
// opened as a file, ENAMETOOLONG past MAX_PATH).
HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL);

// A C runtime descriptor in binary mode owning handle; -1 with errno set
// (and the handle closed) on failure.
int DescriptorOf(HANDLE handle);

// True for the errors of a file that another program holds open for a
// moment, for which the operation is tried again.
bool IsBusyError(DWORD code);

// Runs attempt (a call returning nonzero on success, as Win32 calls do)
// until it succeeds, fails for a reason other than a busy file, or
// kBusyPatienceMs have passed. Returns 0, or -1 with errno set.
template <typename Attempt>
int RetryWhileBusy(Attempt attempt) {
  const ULONGLONG deadline = GetTickCount64() + kBusyPatienceMs;
  for (;;) {
    if (attempt()) return 0;
    DWORD code = GetLastError();
    if (!IsBusyError(code) || GetTickCount64() >= deadline) {
      SetLastError(code);
      break;
    }
    Sleep(100);
  }
  return FailWithLastError();
}
