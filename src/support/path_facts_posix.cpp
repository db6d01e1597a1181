#include "support/path_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

PathKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

}  // namespace

PathKind KindOfPath(std::string_view path) {
  struct stat st;
  std::string name(path);
  return stat(name.c_str(), &st) == 0 ? KindOf(st) : PathKind::kMissing;
}

PathKind KindOfName(std::string_view path) {
  struct stat st;
  std::string name(path);
  return lstat(name.c_str(), &st) == 0 ? KindOf(st) : PathKind::kMissing;
}

bool MayWrite(std::string_view path) {
  std::string name(path);
  return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
}
