// Windows only: errors map to the numbers a batch file sees on Linux for
// the same failure, by the C runtime's table.
#include "support/windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(WindowsErrors, MapAsTheCRuntimeDoes) {
  const struct {
    const char* name;
    DWORD code;
    int error;  // Linux's number for the same failure
  } cases[] = {
      {"disk full", ERROR_DISK_FULL, 28},
      {"disk full on a handle", ERROR_HANDLE_DISK_FULL, 28},
      {"access denied", ERROR_ACCESS_DENIED, 13},
      {"sharing violation", ERROR_SHARING_VIOLATION, 13},
      {"lock violation", ERROR_LOCK_VIOLATION, 13},
      {"write protected", ERROR_WRITE_PROTECT, 13},
      {"file not found", ERROR_FILE_NOT_FOUND, 2},
      {"path not found", ERROR_PATH_NOT_FOUND, 2},
      {"name too long", ERROR_FILENAME_EXCED_RANGE, 2},
      {"file exists", ERROR_FILE_EXISTS, 17},
      {"already exists", ERROR_ALREADY_EXISTS, 17},
      {"another drive", ERROR_NOT_SAME_DEVICE, 18},
      {"directory not empty", ERROR_DIR_NOT_EMPTY, 41},
      {"broken pipe", ERROR_BROKEN_PIPE, 32},
      {"bad handle", ERROR_INVALID_HANDLE, 9},
      {"too many open files", ERROR_TOO_MANY_OPEN_FILES, 24},
      {"out of memory", ERROR_NOT_ENOUGH_MEMORY, 12},
      {"damaged executable", ERROR_INVALID_STARTING_CODESEG, 8},
      {"the write-protect range (a data error)", ERROR_CRC, 13},
      {"unknown", 0x12345, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrnoFromWindowsError(c.code), c.error);
  }
}

}  // namespace
