// The system calls behind the text files, one implementation per platform
// (text_file_posix.cpp, text_file_windows.cpp). Descriptors are the C
// runtime's, and a failure leaves errno as the C runtime would set it, so
// that a report means the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/text_file.h"

// What OpenSource found at a path it opened.
struct OpenedSource {
  int fd = -1;
  FileIdentity identity;
  bool seekable = false;  // a regular file: it can be looked through first
  std::uint64_t size = 0;  // of a regular file, at the open
};

// Opens path for reading, as TextReader::Open describes.
OpenResult OpenSource(const std::string& path, FileKinds kinds,
                      WhileHeld held, OpenedSource& opened);

// Reads what is there, up to size bytes: the count, 0 at the end, or -1
// with errno set.
long ReadBytes(int fd, char* into, std::size_t size);
// Likewise from offset, leaving the reading position where it was.
long ReadBytesAt(int fd, char* into, std::size_t size, std::int64_t offset);
// How long a write to a FIFO or socket that no program drains waits before
// it fails with ETIMEDOUT.
inline constexpr int kStalledWriteSeconds = 60;

// Writes some of bytes: the count written, or -1 with errno set.
long WriteBytes(int fd, const char* bytes, std::size_t size);
// 0, or -1 with errno set.
int CloseDescriptor(int fd);
// Makes the file's data reach the disk (what a later crash must not lose):
// 0, or -1 with errno set.
int SyncData(int fd);
// How much of a file that is flushed before its rename the writer lets
// build up before it has it written back (WriteBackLater).
inline constexpr std::uint64_t kWriteBackStretch = 8u << 20;

// Creates path for writing as creation says (kTruncate or kExclusive):
// the descriptor, or -1 with errno set.
int CreateTarget(const std::string& path, Creation creation);
// Creates a file of no name in folder (POSIX: in TMPDIR or /tmp where
// folder's file system cannot keep one), open for reading and writing,
// which goes at its last close: the descriptor, or -1 with errno set.
int CreateSpool(const std::string& folder);
FileIdentity IdentityOfDescriptor(int fd);
FileIdentity IdentityAtPath(const std::string& path);

// True when path itself (not a link's target) is a regular file.
bool IsRegularFileItself(const std::string& path);
// Removes the name path: 0, or -1 with errno set.
int RemoveName(const std::string& path);
