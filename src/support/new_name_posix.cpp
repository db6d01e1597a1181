#include "support/new_name_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/fault_injection.h"
#include "support/io_error.h"
#include "support/signals_posix.h"

namespace {

// A dot name, which tossers pass over, that does not end in the file's own
// suffix. Where the file system folds case, it folds the claim's name as
// it folds the file's, so two names meet exactly when their claims do.
std::string ClaimName(const char* name) {
  return ".qxlst-" + std::string(name) + ".claim";
}

// Under the claim no other run names the file: only a file that has the
// name already is left to see. Where the kernel takes RENAME_NOREPLACE
// (SMB) it looks the name up afresh for the rename; otherwise (exFAT
// through FUSE) a look of ours comes first.
int RenameIfFree(int directory, const char* temporary, const char* name) {
  if (renameat2(directory, temporary, directory, name, RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat seen;
  if (fstatat(directory, name, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return renameat(directory, temporary, directory, name);
}

}  // namespace

bool NoReplaceIsTheClientsOwn(int directory) {
  struct statfs fs;
  if (fstatfs(directory, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2 and SMB3
      return true;
    default:
      return false;
  }
}

// mkdir makes a name only where none is, in one step that the file
// system itself takes: under the kernel's lock of the folder and then in
// the exFAT daemon, which refuses a name it has; on SMB as the server's
// create-only open of a folder, which every client's mkdir goes through.
// A claim is removed only after the rename, so whoever claims the name
// next sees the file.
int NameUnderClaim(int directory, const char* temporary, const char* name,
                   std::string_view folder) {
  const std::string claim = ClaimName(name);
  const std::string claimPath = std::string(folder) + claim;
  InterruptionsHeld held;
  if (QXLST_FAULTABLE(kCreateTemporary, claimPath,
                      mkdirat(directory, claim.c_str(), 0700)) != 0) {
    // Another run's claim, now or left by a killed one: the next name.
    if (errno == EEXIST) return -1;
    throw IoError(errno, "creating", claimPath);
  }
  const int result = RenameIfFree(directory, temporary, name);
  const int error = errno;
  if (QXLST_FAULTABLE(kDeleteTemporary, claimPath,
                      unlinkat(directory, claim.c_str(), AT_REMOVEDIR)) != 0) {
    throw IoError(errno, "deleting", claimPath);
  }
  errno = error;
  return result;
}
