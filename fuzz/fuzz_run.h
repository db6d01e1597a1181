// A whole run of qxlst in the fuzz targets' scratch directory, for the
// targets that drive the program as a board does.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "fuzz_support.h"
#include "run/driver.h"

namespace fuzz {

// Runs qxlst with no argument in the scratch directory, the way back kept
// open once for all inputs; returns its exit status.
inline int RunQxlstInScratch(const RunOptions& options = {}) {
  static const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  static const int scratch =
      open(ScratchDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || scratch < 0 || fchdir(scratch) != 0) std::abort();
  char program[] = "qxlst";
  char* argv[] = {program, nullptr};
  const int status = RunQxlst(1, argv, options);
  if (fchdir(home) != 0) std::abort();
  return status;
}

}  // namespace fuzz
