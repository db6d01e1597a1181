// Windows: a named mutex for the current directory, named by its volume
// serial number and file index, so that every spelling of the directory
// (a drive letter, a UNC path, a different case) gives one name; in the
// Global namespace, so that a scheduled task and a console run in another
// session exclude each other. The system releases it when the process
// ends, however it ends, and leaves nothing in the directory.
#include "support/directory_lock.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/fault_injection.h"
#include "support/windows_errors.h"

namespace {

// Held for the rest of the process: closing it would free the directory.
HANDLE heldMutex = nullptr;

// The mutex's name for the current directory, or "" when the directory
// cannot be opened.
std::string MutexNameOfCurrentDirectory() {
  HANDLE directory = CreateFileA(
      ".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL known = GetFileInformationByHandle(directory, &info);
  CloseHandle(directory);
  if (!known) return "";
  char name[64];
  std::snprintf(name, sizeof name, "Global\\qxlst-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return name;
}

// Every account may wait on the mutex (a NULL DACL): a run as another user,
// such as the scheduled task's, must not be locked out of it and so run
// unprotected.
HANDLE CreateOpenMutex(const std::string& name) {
  SECURITY_DESCRIPTOR descriptor;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
  const bool open =
      InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  HANDLE mutex =
      CreateMutexA(open ? &attributes : nullptr, FALSE, name.c_str());
  if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
    mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  }
  return mutex;
}

int OpenMutexOfCurrentDirectory(HANDLE& mutex) {
  const std::string name = MutexNameOfCurrentDirectory();
  mutex = name.empty() ? nullptr : CreateOpenMutex(name);
  return mutex == nullptr ? FailWithLastError() : 0;
}

// A mutex whose owner ended without releasing it (a run that was killed)
// is ours all the same.
bool Acquired(DWORD waitResult) {
  return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED;
}

}  // namespace

LockOutcome LockCurrentDirectory(std::chrono::milliseconds patience,
                                 const std::function<void()>& onWait) {
  if (heldMutex != nullptr) return {LockResult::kLocked, {}};
  HANDLE mutex = nullptr;
  if (QXLST_FAULTABLE(kLock, ".", OpenMutexOfCurrentDirectory(mutex)) != 0) {
    const int error = errno;
    if (mutex != nullptr) CloseHandle(mutex);
    return {LockResult::kNoLock, "cannot make the directory's mutex: " +
                                     std::string(std::strerror(error))};
  }
  DWORD result = WaitForSingleObject(mutex, 0);
  if (result == WAIT_TIMEOUT) {
    onWait();
    result = WaitForSingleObject(mutex, static_cast<DWORD>(patience.count()));
  }
  if (Acquired(result)) {
    heldMutex = mutex;
    return {LockResult::kLocked, {}};
  }
  CloseHandle(mutex);
  if (result == WAIT_TIMEOUT) return {LockResult::kGaveUp, {}};
  return {LockResult::kNoLock, "cannot wait for the directory's mutex"};
}

void ReleaseDirectoryLock() {
  if (heldMutex == nullptr) return;
  ReleaseMutex(heldMutex);
  CloseHandle(heldMutex);
  heldMutex = nullptr;
}

// The mutex has no name in the directory that anything could take.
std::string ForeseenLockFailure() { return ""; }
