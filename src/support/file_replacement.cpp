/*
 * Finds a free name by trying to take each candidate, so that tryName's EEXIST, not a separate
 * look beforehand, tells that a name is taken.
 */
#include "support/file_replacement.h"

#include <cerrno>

#include "support/fault_injection.h"
#include "support/io_error.h"
#include "support/path_facts.h"

namespace {

// Names a crowded folder may refuse before the run gives up.
constexpr int kMaxNewNames = 65536;

}  // namespace

std::string TakeNewName(std::string_view path,
                        std::string (*nextName)(std::string_view),
                        const NewNameTry& tryName) {
  const std::string folder(FolderPrefixOf(path));
  std::string name(path.substr(folder.size()));
  for (int attempt = 0;; ++attempt) {
    if (QXLST_FAULTABLE(kName, path, tryName(folder, name)) == 0) {
      return folder + name;
    }
    if (errno != EEXIST || attempt == kMaxNewNames) {
      throw IoError(errno, "naming", path);
    }
    // Built from the name just refused, not from path's own, so nextName can step onward.
    name = nextName(name);
  }
}
