// POSIX builds: the one lock call of the program, for the directory's lock
// file and for a listing written in place. A write lock on the whole file,
// so that only a user who may write the file can hold it; on the open file
// (F_OFD_SETLK), so that no other descriptor's close drops it, with the
// process-wide lock where the kernel lacks that. Both reach NFS servers.
#pragma once

#include <fcntl.h>

#include <cerrno>

enum class LockAttempt {
  kTaken,
  kBusy,         // another holds it
  kUnsupported,  // the file system refuses locks (ENOLCK, EOPNOTSUPP, ...)
  kFailed,       // errno says why
};

// Returns 0, or -1 with errno set; never waits.
inline int SetWriteLock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int result;
  do {
#ifdef F_OFD_SETLK
    result = fcntl(fd, F_OFD_SETLK, &lock);
    if (result != 0 && errno == EINVAL) result = fcntl(fd, F_SETLK, &lock);
#else
    result = fcntl(fd, F_SETLK, &lock);
#endif
  } while (result != 0 && errno == EINTR);
  return result;
}

inline LockAttempt LockAttemptOf(int result) {
  if (result == 0) return LockAttempt::kTaken;
  switch (errno) {
    case EAGAIN:
    case EACCES:
      return LockAttempt::kBusy;
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
    case EINVAL:
      return LockAttempt::kUnsupported;
    default:
      return LockAttempt::kFailed;
  }
}

// Whether a write lock could be taken now (kTaken) or another holds one
// in its way (kBusy), without taking it; works on a descriptor open for
// reading only. kUnsupported where the file system cannot tell.
inline LockAttempt TestWriteLock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int result;
#ifdef F_OFD_GETLK
  result = fcntl(fd, F_OFD_GETLK, &lock);
  if (result != 0 && errno == EINVAL) result = fcntl(fd, F_GETLK, &lock);
#else
  result = fcntl(fd, F_GETLK, &lock);
#endif
  if (result != 0) {
    return LockAttemptOf(result) == LockAttempt::kFailed
               ? LockAttempt::kFailed
               : LockAttempt::kUnsupported;
  }
  return lock.l_type == F_UNLCK ? LockAttempt::kTaken : LockAttempt::kBusy;
}
