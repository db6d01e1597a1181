// Windows frees a file when it is deleted, and a descriptor without delete
// sharing would keep it from being deleted at all; FlushFileBuffers does
// all of the writing back. So there is no helper.
#include "support/helper_thread.h"

FileHandle HoldOpen(int) { return {}; }

FileHandle HoldOpen(int, const char*) { return {}; }

void CloseLater(FileHandle held) { held.Reset(-1); }

void WriteBackLater(int, std::uint64_t, std::uint64_t) {}

void FinishHelperWork() {}
