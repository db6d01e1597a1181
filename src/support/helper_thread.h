// Kernel work that has no outcome for the run, taken off its thread so
// that the next job goes on meanwhile:
// - Freeing a removed file's blocks and cached pages costs tens of
//   milliseconds for a listing of some 50 MB, and it happens when its
//   last descriptor is closed. A file about to be removed is held open by
//   a descriptor that the helper closes.
// - Handing a listing's written data to the disk's queue. The flush
//   before its rename, on the run's own thread, still waits for all of it
//   and reports its failures.
// Nothing is read or written through the helper's descriptors, and what
// it does is never checked: a failure there changes nothing of the run.
#pragma once

#include <cstdint>

#include "support/text_file.h"

// A descriptor that keeps the file open on fd, or the file called name in
// the directory open on dir, until CloseLater closes it. None where that
// would not help or would get in the way: on a file system that is not
// known to free a file at its last close (a network file system renames a
// removed file that is held open, or keeps its name taken), and on
// Windows, where a file held open cannot be deleted.
FileHandle HoldOpen(int fd);
FileHandle HoldOpen(int dir, const char* name);

// Hands the descriptor in held to the helper to close; closes it here
// where no helper thread can be started.
void CloseLater(FileHandle held);

// Has size bytes from offset of fd's file handed to the disk's queue,
// without waiting for them; fd stays the caller's.
void WriteBackLater(int fd, std::uint64_t offset, std::uint64_t size);

// Returns once the helper has done everything handed to it.
void FinishHelperWork();
