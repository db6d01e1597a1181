/*
 * Numbers the file operations of a run and makes the chosen one fail. InjectedFailure runs before
 * the real call: it counts the operation, traces it, then compares the count with the plan that
 * Plan() builds from the environment on first use. The count and the seen paths live in that one
 * plan, without a lock, and span all kinds of operation.
 */
#include "support/fault_injection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

namespace {

struct FaultPlan {
  long failAt = 0;  // 0: never
  int error = EIO;
  int signal = 0;  // raised instead of the failure, when set
  int traceFd = -1;
  long count = 0;
  std::set<std::string> seenPaths;  // opened or created in this run
};

int ErrorNamed(std::string_view name) {
  if (name == "EIO") return EIO;
  if (name == "ENOSPC") return ENOSPC;
  // Zero, a negative number or an unlisted name such as "EACCES" (atoi gives 0) becomes EIO, so an
  // injected failure never leaves errno at 0.
  int number = std::atoi(std::string(name).c_str());
  return number > 0 ? number : EIO;
}

FaultPlan& Plan() {
  static FaultPlan plan = [] {
    FaultPlan p;
    if (const char* at = std::getenv("QXLST_FAULT_AT")) {
      p.failAt = std::atol(at);
    }
    if (const char* e = std::getenv("QXLST_FAULT_ERRNO")) {
      p.error = ErrorNamed(e);
    }
    if (const char* raised = std::getenv("QXLST_FAULT_SIGNAL")) {
      p.signal = std::atoi(raised);
    }
    if (const char* trace = std::getenv("QXLST_FAULT_TRACE")) {
      // Opened directly, not through QXLST_FAULTABLE, which would call Plan() again during its own
      // initialisation. If this fails, the descriptor is -1 and Trace writes nothing.
      p.traceFd = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    }
    return p;
  }();
  return plan;
}

std::string_view KindName(FileOperation operation, bool seenBefore) {
  switch (operation) {
    case FileOperation::kOpen:
      return seenBefore ? "reopen" : "open";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kDelete:
      return "delete";
    case FileOperation::kWalk:
      return "walk";
    case FileOperation::kOpenDirectory:
      return "open-directory";
    case FileOperation::kCreateTemporary:
      return "create-temporary";
    case FileOperation::kDeleteTemporary:
      return "delete-temporary";
    case FileOperation::kFlush:
      return "flush";
    case FileOperation::kExchange:
      return "exchange";
    case FileOperation::kRename:
      return "rename";
    case FileOperation::kDeleteOld:
      return "delete-old";
    case FileOperation::kName:
      return "name";
    case FileOperation::kFlushDirectory:
      return "flush-directory";
    case FileOperation::kLock:
      return "lock";
  }
  return "?";
}

// Written with write() so that the trace never counts itself.
void Trace(const FaultPlan& plan, std::string_view kind,
           std::string_view path) {
  if (plan.traceFd < 0) return;
  std::string line = std::to_string(plan.count) + '\t';
  line.append(kind);
  line += '\t';
  line.append(path);
  line += '\n';
  ssize_t ignored = write(plan.traceFd, line.data(), line.size());
  (void)ignored;
}

}  // namespace

bool InjectedFailure(FileOperation operation, std::string_view path) {
  // Plan() and Trace make system calls that may change errno; the caller must not notice them when
  // nothing is injected.
  int savedErrno = errno;
  FaultPlan& plan = Plan();
  ++plan.count;
  std::string name(path);
  // Looked up before the insert below, so a path's first open is traced as "open" and its second
  // as "reopen".
  bool seenBefore = plan.seenPaths.count(name) != 0;
  if (operation == FileOperation::kOpen ||
      operation == FileOperation::kCreate) {
    plan.seenPaths.insert(name);
  }
  Trace(plan, KindName(operation, seenBefore), path);
  // Equality strikes once: with failAt 3, operations 1 and 2 pass, 3 fails, and a retry, counted
  // as 4, passes.
  if (plan.count != plan.failAt) {
    errno = savedErrno;
    return false;
  }
  // A run killed from outside just before this operation.
  if (plan.signal != 0) std::raise(plan.signal);
  errno = plan.error;
  return true;
}
