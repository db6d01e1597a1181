#include "support/this_machine_windows.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>

namespace {

// ntdll.dll is in every process; looked up there, the function adds no
// DLL to the program's imports.
using QuerySystemInformation = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS,
                                                PVOID, ULONG, PULONG);

// The kernel's boot time, in 100 ns since 1601; 0 where it cannot be had.
std::uint64_t KernelBootTime() {
  const auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"),
                                             "NtQuerySystemInformation")));
  SYSTEM_TIMEOFDAY_INFORMATION time = {};
  if (!query ||
      query(SystemTimeOfDayInformation, &time, sizeof time, nullptr) < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(time.BootTime.QuadPart);
}

// FNV-1a, over the bytes of one value after another.
std::uint64_t Mixed(std::uint64_t hash, const void* bytes, std::size_t size) {
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ byte[i]) * 0x100000001B3u;
  }
  return hash;
}

}  // namespace

// The boot time is the one the kernel keeps, which every process reads
// alike; the current time less GetTickCount64 would differ between two
// processes by the milliseconds between their two reads, and drift as the
// clock is slewed. It moves only when the clock is set, which leaves a
// killed run's file behind but never takes a live one. Under Wine it is
// the wineserver's start, whose processes are the ones its ids number. The
// computer's name keeps apart two machines that share a folder and boot in
// the same second, after a power cut.
const std::string& BootId() {
  static const std::string id = [] {
    const std::uint64_t bootTime = KernelBootTime();
    if (bootTime == 0) return std::string();
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) return std::string();
    // Whole seconds, so that most of the small corrections a clock gets
    // after a sleep leave it as it was.
    const std::uint64_t seconds = bootTime / 10'000'000u;
    std::uint64_t hash = Mixed(0xCBF29CE484222325u, name, size);
    hash = Mixed(hash, &seconds, sizeof seconds);
    char text[9];
    std::snprintf(text, sizeof text, "%08x",
                  static_cast<unsigned>((hash ^ (hash >> 32)) & 0xFFFFFFFFu));
    return std::string(text);
  }();
  return id;
}

// A process that ended with status 259 (STILL_ACTIVE) seems to run: its
// file stays, which is the safe side.
bool ProcessHasEnded(unsigned long pid) {
  if (pid == 0 || pid > MAXDWORD) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               static_cast<DWORD>(pid));
  // No such process is an invalid parameter; access denied is one of
  // another user's, which runs.
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = STILL_ACTIVE;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}
