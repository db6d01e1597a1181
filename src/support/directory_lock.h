// One run at a time in a directory: an advisory lock (flock) on the
// current directory itself, so that no file is left in the board's
// directory and the lock vanishes with the process, however it ends.
#pragma once

#include <chrono>
#include <functional>

enum class LockResult {
  kLocked,      // held until the process ends
  kNoLock,      // the directory cannot be opened or refuses locks: run without
  kGaveUp,      // another run held it for the whole patience
};

// Takes the lock on the current directory, calling onWait once when
// another process holds it, and waiting at most patience for it.
LockResult LockCurrentDirectory(std::chrono::milliseconds patience,
                                const std::function<void()>& onWait);
