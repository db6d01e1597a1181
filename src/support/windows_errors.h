// Windows error codes as errno values: the C runtime's own mapping, so that
// an I/O report's status means on Windows what it means on Linux (a full
// disk 28, access denied 13, a missing file 2).
#pragma once

#include <cstdint>

// The errno for a GetLastError() code; EINVAL for a code the runtime does
// not map.
int ErrnoFromWindowsError(std::uint32_t code);

// Sets errno from GetLastError() and returns -1, for the failure roads of
// calls that stand in for POSIX ones.
int FailWithLastError();
