// The road for I/O failures that have no message of their own: one line on
// standard output naming the error, and the error number as exit status.
#pragma once

#include <string_view>

// Reports "I/O error N (reason) while <doing> <path>" and ends the process
// with status N; an error of 0 (a short write) counts as EIO.
[[noreturn]] void FailIo(int error, std::string_view doing,
                         std::string_view path);
