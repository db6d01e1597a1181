// One run at a time in a directory. POSIX builds hold a write lock on a
// lock file in the directory (".qxlst.lock"), which only a user who may
// write the directory can make, and fall back to the file's exclusive
// making where the file system refuses locks; Windows builds hold a named
// mutex of the directory. The protocol is in ARCHITECTURE.md.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kLockFileName = ".qxlst.lock";

enum class LockResult {
  kLocked,  // held until ReleaseDirectoryLock or the process's end
  kNoLock,  // no lock of any kind can be had here: the run must not go on
  kGaveUp,  // another run held it for the whole patience
};

struct LockOutcome {
  LockResult result;
  std::string detail;  // kNoLock: why; kGaveUp: the holder, where known
};

// Takes the lock on the current directory, calling onWait once when
// another process holds it, and waiting at most patience for it.
LockOutcome LockCurrentDirectory(std::chrono::milliseconds patience,
                                 const std::function<void()>& onWait);

// Gives the lock up and removes what it left in the directory.
void ReleaseDirectoryLock();

// Why no run can lock the current directory, foreseen without taking the
// lock (a link, a folder or a device under the lock file's name); empty
// when nothing stands in the way.
std::string ForeseenLockFailure();
