// What a path names now, for a check that must not open or change
// anything: whether it is there, a directory or a file, and whether the
// run could write it.
#pragma once

#include <string_view>

enum class PathKind { kMissing, kRegular, kDirectory, kOther };

// What path leads to, symbolic links followed.
PathKind KindOfPath(std::string_view path);
// What the name itself is, a symbolic link not followed (kOther for one).
PathKind KindOfName(std::string_view path);
// True when the run, with its effective rights, may write path (a file, or
// a directory to make files in).
bool MayWrite(std::string_view path);
