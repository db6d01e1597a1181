// The text files' system calls on Windows: the wide API, paths given it
// by WideNameOf's one rule; files in binary mode, so that every byte is
// written as it is on Linux.
#include "support/text_file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "support/cp437.h"
#include "support/fault_injection.h"
#include "support/text_file_system.h"
#include "support/windows_errors.h"
#include "support/windows_files.h"

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

FileIdentity IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return {};
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  return {true, info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
          regular};
}

// Opens path without reading or writing it, following links, to look at
// what it is; a directory opens too.
HANDLE OpenToLookAt(const std::string& path, DWORD extraFlags = 0) {
  return CreateFileW(WideNameOf(path).c_str(), 0, kShareAll, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | extraFlags,
                     nullptr);
}

int OpenForReading(const std::string& path, WhileHeld held) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (held == WhileHeld::kWait) {
    const std::wstring name = WideNameOf(path);
    const int opened = RetryWhileBusy([&] {
      handle = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      return handle != INVALID_HANDLE_VALUE;
    });
    if (opened != 0) return -1;
  } else {
    handle = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
  }
  return handle == INVALID_HANDLE_VALUE ? -1 : DescriptorOf(handle);
}

std::wstring Widened(std::string_view bytes, UINT codePage) {
  const int size = static_cast<int>(bytes.size());
  const int count =
      MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), count);
  return wide;
}

// Past MAX_PATH the system answers "path not found" (Wine opens it): both
// are told that the name is too long instead.
bool TooLongForWindows(const std::wstring& name) {
  if (name.rfind(L"\\\\?\\", 0) == 0) return false;
  return GetFullPathNameW(name.c_str(), 0, nullptr, nullptr) > MAX_PATH;
}

}  // namespace

std::wstring WideNameOf(std::string_view path) {
  return Widened(path, LooksLikeUtf8(path) ? CP_UTF8 : CP_ACP);
}

std::string NarrowNameOf(std::wstring_view name) {
  const int size = static_cast<int>(name.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, name.data(), size,
                                        nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), size, narrow.data(), count,
                      nullptr, nullptr);
  return narrow;
}

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition,
                  DWORD flags) {
  const std::wstring name = WideNameOf(path);
  if (TooLongForWindows(name)) {
    errno = ENAMETOOLONG;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = CreateFileW(name.c_str(), access, kShareAll, nullptr,
                              disposition, flags, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return handle;
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EISDIR;
  } else {
    errno = ErrnoFromWindowsError(code);
  }
  return INVALID_HANDLE_VALUE;
}

int DescriptorOf(HANDLE handle) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

// A file held open without sharing its deletion, or one whose deletion is
// still pending, answers "access denied" as well as "sharing violation".
bool IsBusyError(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

OpenResult OpenSource(const std::string& path, FileKinds kinds,
                      WhileHeld held, OpenedSource& opened) {
  int fd = QXLST_FAULTABLE(kOpen, path, OpenForReading(path, held));
  if (fd < 0) return SystemError(errno);
  const DWORD type = GetFileType(HandleOf(fd));
  // The console and NUL would be read for ever, or as nothing; a pipe is
  // read as it comes.
  if (kinds == FileKinds::kNoCharacterDevice) {
    if (type == FILE_TYPE_CHAR) {
      _close(fd);
      return {OpenOutcome::kCharacterDevice};
    }
    kinds = FileKinds::kAny;
  }
  // A named pipe, the console or NUL cannot be read twice, and is no
  // regular file; opening one never waits, so nothing more is needed for a
  // pipe without a writer.
  if (kinds != FileKinds::kAny && type != FILE_TYPE_DISK) {
    _close(fd);
    return {kinds == FileKinds::kRereadable ? OpenOutcome::kNotRereadable
                                            : OpenOutcome::kNotRegular};
  }
  opened.fd = fd;
  opened.identity = IdentityOfHandle(HandleOf(fd));
  opened.seekable = type == FILE_TYPE_DISK;
  if (opened.seekable) {
    LARGE_INTEGER size;
    if (GetFileSizeEx(HandleOf(fd), &size)) {
      opened.size = static_cast<std::uint64_t>(size.QuadPart);
    }
  }
  return {};
}

// Straight to the handle, so that every failure goes through one mapping
// of Windows errors to errno values.
long ReadBytes(int fd, char* into, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(HandleOf(fd), into, static_cast<DWORD>(size), &got, nullptr)) {
    return static_cast<long>(got);
  }
  // The writer of a pipe went away: the end of what it sent.
  const DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  errno = ErrnoFromWindowsError(code);
  return -1;
}

// ReadFile at an offset moves a synchronous handle's position, so it is
// put back afterwards.
long ReadBytesAt(int fd, char* into, std::size_t size, std::int64_t offset) {
  HANDLE handle = HandleOf(fd);
  LARGE_INTEGER zero = {}, position;
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) {
    return FailWithLastError();
  }
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const BOOL read = ReadFile(handle, into, static_cast<DWORD>(size), &got, &at);
  const DWORD code = GetLastError();
  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  if (!read && code != ERROR_HANDLE_EOF) {
    errno = ErrnoFromWindowsError(code);
    return -1;
  }
  return static_cast<long>(got);
}

long WriteBytes(int fd, const char* bytes, std::size_t size) {
  DWORD written = 0;
  if (!WriteFile(HandleOf(fd), bytes, static_cast<DWORD>(size), &written,
                 nullptr)) {
    return FailWithLastError();
  }
  return static_cast<long>(written);
}

int CloseDescriptor(int fd) { return _close(fd); }

int SyncData(int fd) {
  if (FlushFileBuffers(HandleOf(fd))) return 0;
  errno = ErrnoFromWindowsError(GetLastError());
  return -1;
}

namespace {

// O_CREAT | O_TRUNC: an existing file keeps its attributes and security,
// and a device (NUL) is opened as it is.
int CreateOrTruncate(const std::string& path) {
  HANDLE handle = OpenHandle(path, GENERIC_WRITE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    FailWithLastError();
    CloseHandle(handle);
    return -1;
  }
  return DescriptorOf(handle);
}

// O_CREAT | O_EXCL: a name that exists, a link's included, is refused.
int CreateNew(const std::string& path) {
  HANDLE handle = OpenHandle(path, GENERIC_WRITE, CREATE_NEW);
  return handle == INVALID_HANDLE_VALUE ? -1 : DescriptorOf(handle);
}

}  // namespace

int CreateTarget(const std::string& path, Creation creation) {
  return QXLST_FAULTABLE(kCreate, path,
                         creation == Creation::kExclusive
                             ? CreateNew(path)
                             : CreateOrTruncate(path));
}

// Deleted by the system at its last close, the run's end included.
int CreateSpool(const std::string& folder) {
  for (unsigned attempt = 0;; ++attempt) {
    const std::string name = folder + "\\.qxlst-spool-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64() + attempt);
    HANDLE handle = CreateFileW(
        WideNameOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
        nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
            FILE_FLAG_DELETE_ON_CLOSE,
        nullptr);
    if (handle != INVALID_HANDLE_VALUE) return DescriptorOf(handle);
    if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) {
      FailWithLastError();
      return -1;
    }
  }
}

FileIdentity IdentityOfDescriptor(int fd) {
  return IdentityOfHandle(HandleOf(fd));
}

FileIdentity IdentityAtPath(const std::string& path) {
  HANDLE handle = OpenToLookAt(path);
  if (handle == INVALID_HANDLE_VALUE) return {};
  FileIdentity identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

// A device such as NUL is no regular file, whatever its attributes say.
bool IsRegularFileItself(const std::string& path) {
  HANDLE handle = OpenToLookAt(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular =
      GetFileType(handle) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(handle, &info) &&
      !(info.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  CloseHandle(handle);
  return regular;
}

int RemoveName(const std::string& path) {
  const std::wstring name = WideNameOf(path);
  return RetryWhileBusy([&] { return DeleteFileW(name.c_str()); });
}

// A read-only leftover is as much in the way as any other: unlike unlink,
// DeleteFile refuses it, so the attribute goes first.
bool ClearFileName(std::string_view path) {
  const std::wstring name = WideNameOf(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  return QXLST_FAULTABLE(kDelete, path, RemoveName(std::string(path))) == 0;
}
