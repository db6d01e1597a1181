// A test build's way of making one file operation of a run fail. Only a
// build configured with QXLST_FAULT_INJECTION compiles the hook in; in any
// other build QXLST_FAULTABLE is the bare call and nothing of this remains.
//
// Environment, read once at the first file operation:
//   QXLST_FAULT_AT     the operation to fail, counting from 1 (unset: none)
//   QXLST_FAULT_ERRNO  the errno it fails with: a number, EIO or ENOSPC
//                      (default EIO)
//   QXLST_FAULT_SIGNAL a signal's number, raised just before that
//                      operation instead of failing it
//   QXLST_FAULT_TRACE  a file to which every operation is appended as
//                      "N<TAB>kind<TAB>path", kind being open, reopen,
//                      create, read, write, close, delete,
//                      open-directory, create-temporary, delete-temporary,
//                      flush, exchange, rename, delete-old, name,
//                      flush-directory, walk or lock
#pragma once

#ifdef QXLST_FAULT_INJECTION

#include <string_view>

enum class FileOperation {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kClose,
  kDelete,
  kOpenDirectory,    // the directory of a listing's temporary file
  kCreateTemporary,  // a listing's temporary file, or a packet's spool
  kDeleteTemporary,
  kFlush,            // a listing's temporary file to the disk
  kExchange,         // a complete listing and its old self swapping names
  kRename,           // a complete listing over its old self
  kDeleteOld,        // the old self, under the temporary name after that
  kName,             // a complete new file (a packet) given its name
  kFlushDirectory,   // the directory that holds the renamed listing
  kWalk,             // a listing's path or a packet's folder resolved
  kLock,             // the current directory's lock file: made, locked,
                     // its record written (Windows: its mutex)
};

// Counts one operation on path; true (with errno set) when it is the one
// to fail. An open of a path the run has opened or created before is
// traced as a reopen.
bool InjectedFailure(FileOperation operation, std::string_view path);

// Stands for a system call that returns -1 and sets errno on failure.
#define QXLST_FAULTABLE(operation, path, call) \
  (InjectedFailure(FileOperation::operation, (path)) ? -1 : (call))

#else

#define QXLST_FAULTABLE(operation, path, call) (call)

#endif
