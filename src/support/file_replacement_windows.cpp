// Windows: the temporary file beside the listing is moved over it with
// MoveFileEx, which replaces the old file in one step. The new file takes
// the old one's attributes (hidden, system, archive) as the Linux build
// keeps the permission bits; its security is the directory's, as a new
// file's. (ReplaceFile would keep the old file's security too, but Wine's
// leaves backup files behind when the old file is busy.)
#include "support/file_replacement.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "support/fault_injection.h"
#include "support/interruption.h"
#include "support/io_error.h"
#include "support/path_facts.h"
#include "support/text_file_system.h"
#include "support/this_machine_windows.h"
#include "support/windows_errors.h"
#include "support/windows_files.h"

namespace {

constexpr int kNameAttempts = 100;
constexpr DWORD kMaxFinalPath = 32768;

// Six characters of a name no board file has, different for each try.
std::string RandomSuffix(int attempt) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  std::uint64_t seed = static_cast<std::uint64_t>(counter.QuadPart) ^
                       (std::uint64_t{GetCurrentProcessId()} << 32) ^
                       static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    suffix += kAlphabet[(seed >> 33) % 36];
  }
  return suffix;
}

// A temporary file's name: the process and the boot that made it, so that
// a later run can tell one left by a killed run (Task Scheduler ends a
// task outright) from one still written.
std::string TemporaryPrefix() {
  return ".qxlst-" + std::to_string(GetCurrentProcessId()) + "-" + BootId() +
         "-";
}

// The run's user owns what it makes: the file's owner is the token's user,
// or its default owner (the Administrators group for an elevated one).
bool OwnedByThisUser(HANDLE file) {
  DWORD size = 0;
  GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<unsigned char> descriptor(size);
  PSID owner = nullptr;
  BOOL defaulted;
  if (size == 0 ||
      !GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION,
                               descriptor.data(), size, &size) ||
      !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted)) {
    return false;
  }
  bool ours = false;
  HANDLE token;
  if (owner && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(TOKEN_USER) unsigned char user[256];
    alignas(TOKEN_OWNER) unsigned char defaultOwner[256];
    ours = (GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
            EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid)) ||
           (GetTokenInformation(token, TokenOwner, defaultOwner,
                                sizeof defaultOwner, &size) &&
            EqualSid(owner,
                     reinterpret_cast<TOKEN_OWNER*>(defaultOwner)->Owner));
    CloseHandle(token);
  }
  return ours;
}

// True for a temporary's name of this boot whose process has ended.
bool LeftByEndedProcess(std::string_view name, const std::string& boot) {
  const unsigned long pid = TemporaryMakerOf(name, boot);
  return pid != 0 && pid != GetCurrentProcessId() && ProcessHasEnded(pid);
}

// Removes the file at path when it is a regular file of the run's user;
// through the handle that was looked at, so that nothing put at its name
// meanwhile goes instead.
void RemoveIfOurs(const std::wstring& path) {
  HANDLE file = CreateFileW(
      path.c_str(), DELETE | READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_DISPOSITION_INFO removal = {TRUE};
  if (GetFileType(file) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      OwnedByThisUser(file)) {
    SetFileInformationByHandle(file, FileDispositionInfo, &removal,
                               sizeof removal);
  }
  CloseHandle(file);
}

// Removes, in the folder (a path's folder prefix), the temporary files of
// the run's user that a process of this boot left when it was killed and
// that no longer runs; anything else is left alone. Best effort: a listing
// does not fail for another run's leftovers.
void RemoveLeftTemporaries(const std::string& folder) {
  if (BootId().empty()) return;
  const std::wstring wideFolder = WideNameOf(folder);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((wideFolder + L".qxlst-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string boot = "-" + BootId() + "-";
  do {
    if (LeftByEndedProcess(NarrowNameOf(found.cFileName), boot)) {
      RemoveIfOurs(wideFolder + found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The file as it stands: what kind of thing the name leads to.
struct OldFile {
  bool exists = false;
  bool replaceable = false;  // missing, or a regular file of one name
  bool readOnly = false;
  bool link = false;         // the name itself is a symbolic link
  DWORD attributes = 0;      // the ones a new listing takes over
  std::string target;        // where a link leads, when that exists
};

std::string FinalPathOf(HANDLE handle) {
  std::wstring path(kMaxFinalPath, L'\0');
  DWORD n = GetFinalPathNameByHandleW(handle, path.data(), kMaxFinalPath,
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= kMaxFinalPath) return "";
  path.resize(n);
  return NarrowNameOf(path);
}

OldFile LookAt(const std::string& path) {
  OldFile old;
  const DWORD attributes = GetFileAttributesW(WideNameOf(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    old.replaceable =
        code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return old;
  }
  old.exists = true;
  old.readOnly = attributes & FILE_ATTRIBUTE_READONLY;
  old.attributes = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  old.link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  HANDLE handle = CreateFileW(WideNameOf(path).c_str(), 0, kShareAll,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return old;
  BY_HANDLE_FILE_INFORMATION info;
  old.replaceable = GetFileType(handle) == FILE_TYPE_DISK &&
                    GetFileInformationByHandle(handle, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    info.nNumberOfLinks == 1;
  if (old.link) old.target = FinalPathOf(handle);
  CloseHandle(handle);
  return old;
}

int OpenInPlace(const std::string& path) {
  return CreateTarget(path, Creation::kTruncate);
}

// A new name beside finalPath, opened so that it can be deleted while open
// (the console handler runs on a thread of its own) and so that nobody
// else is kept from it. Returns the handle, or INVALID_HANDLE_VALUE with
// errno set.
// The name is registered for the console handler before the file is made,
// so that an event arriving in between cannot leave it behind.
HANDLE CreateTemporary(const std::string& finalPath, DWORD attributes,
                       std::string& name) {
  const std::string folder(FolderPrefixOf(finalPath));
  RemoveLeftTemporaries(folder);
  const std::string prefix = folder + TemporaryPrefix();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = prefix + RandomSuffix(attempt);
    RegisterTemporaryFile(name.c_str());
    HANDLE handle = CreateFileW(
        WideNameOf(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
        attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD code = GetLastError();
    ForgetTemporaryFile();
    if (code != ERROR_FILE_EXISTS) {
      SetLastError(code);
      break;
    }
  }
  FailWithLastError();
  return INVALID_HANDLE_VALUE;
}

int OpenTemporary(const std::string& finalPath, DWORD attributes,
                  std::string& name) {
  HANDLE handle = CreateTemporary(finalPath, attributes, name);
  return handle == INVALID_HANDLE_VALUE ? -1 : DescriptorOf(handle);
}

// Write-through: the move has reached the disk when it returns, as the
// Linux build flushes the directory after its rename.
BOOL MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExW(WideNameOf(from).c_str(), WideNameOf(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

// Names are not followed through links here: Windows itself replaces what
// a symbolic link points to.
std::string FinalPathOf(std::string_view path) { return std::string(path); }

// Windows has no directories where anyone may make names that only their
// owners may remove: its folders' security decides who may plant a link.
bool SharedDirectoriesAllow(std::string_view) { return true; }
bool SharedDirectoriesAllowFolder(std::string_view) { return true; }

// Another program's lock on a listing is waited for by MoveFileEx's retries.
int OpenReplacement(std::string_view path, Replacement& replacement,
                    const InPlaceWait&) {
  std::string given(path);
  replacement = Replacement{};
  replacement.finalPath = given;
  OldFile old = LookAt(given);
  // A link that leads somewhere has that file replaced; one that leads
  // nowhere is written through, which makes its target again.
  if (old.link) {
    if (old.target.empty()) return OpenInPlace(given);
    replacement.finalPath = old.target;
  }
  // A device (NUL, COM1), a directory or a file of several names.
  if (!old.replaceable) return OpenInPlace(given);
  if (old.readOnly) {
    errno = EACCES;
    return -1;
  }

  int fd = QXLST_FAULTABLE(
      kCreateTemporary, given,
      OpenTemporary(replacement.finalPath, old.attributes,
                    replacement.temporaryPath));
  if (fd < 0) {
    replacement.temporaryPath.clear();
    if (errno == EACCES) return OpenInPlace(given);  // the directory refuses
    if (errno == ENOENT) return -1;
    throw IoError(errno, "creating", path);
  }
  return fd;
}

void CommitReplacement(std::string_view path, Replacement& replacement) {
  if (replacement.temporaryPath.empty()) return;
  const std::string& from = replacement.temporaryPath;
  const std::string& to = replacement.finalPath;
  if (QXLST_FAULTABLE(kRename, path,
                      RetryWhileBusy([&] { return MoveOver(from, to); })) !=
      0) {
    throw IoError(errno, "replacing", path);
  }
  ForgetTemporaryFile();
  replacement.temporaryPath.clear();
}

void RemoveTemporaryFile(std::string_view path, Replacement& replacement) {
  if (replacement.temporaryPath.empty()) return;
  const std::wstring name = WideNameOf(replacement.temporaryPath);
  if (QXLST_FAULTABLE(kDeleteTemporary, path,
                      RetryWhileBusy([&] { return DeleteFileW(name.c_str()); })) !=
      0) {
    throw IoError(errno, "deleting", path);
  }
  ForgetTemporaryFile();
  replacement.temporaryPath.clear();
}

void RemoveListedFile(std::string_view path, Replacement& replacement) {
  const std::string& finalPath = replacement.finalPath;
  if (IsRegularFileItself(finalPath) &&
      QXLST_FAULTABLE(kDelete, path, RemoveName(finalPath)) != 0) {
    throw IoError(errno, "deleting", path);
  }
}

void AbandonTemporaryFile(Replacement& replacement) noexcept {
  if (replacement.temporaryPath.empty()) return;
  ForgetTemporaryFile();
  DeleteFileW(WideNameOf(replacement.temporaryPath).c_str());
  replacement.temporaryPath.clear();
}

int OpenNewFile(std::string_view path, Replacement& replacement) {
  std::string given(path);
  replacement = Replacement{};
  replacement.finalPath = given;
  int fd = QXLST_FAULTABLE(
      kCreateTemporary, given,
      OpenTemporary(given, 0, replacement.temporaryPath));
  if (fd < 0) {
    replacement.temporaryPath.clear();
    if (errno == EACCES || errno == ENOENT) return -1;
    throw IoError(errno, "creating", path);
  }
  return fd;
}

std::string CommitNewFile(std::string_view path, Replacement& replacement,
                          std::string (*nextName)(std::string_view)) {
  const std::string& from = replacement.temporaryPath;
  const std::string given = TakeNewName(
      path, nextName, [&](const std::string& folder, const std::string& name) {
        // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
        return RetryWhileBusy([&] {
          return MoveFileExW(WideNameOf(from).c_str(),
                             WideNameOf(folder + name).c_str(),
                             MOVEFILE_WRITE_THROUGH);
        });
      });
  ForgetTemporaryFile();
  replacement.temporaryPath.clear();
  return given;
}

int MoveAside(std::string_view from, std::string_view to) {
  errno = 0;  // set only by an injected failure
  if (QXLST_FAULTABLE(kRename, from,
                      MoveFileExW(WideNameOf(from).c_str(),
                                  WideNameOf(to).c_str(),
                                  MOVEFILE_REPLACE_EXISTING)
                          ? 0
                          : -1) == 0) {
    return 0;
  }
  return errno != 0 ? errno : ErrnoFromWindowsError(GetLastError());
}
