/*
 * Composes the failure's whole text at construction, so that what() only returns it.
 */
#include "support/io_error.h"

#include <cerrno>
#include <cstring>

IoError::IoError(int error, std::string_view doing, std::string_view path,
                 std::string_view why)
    : error_(error > 0 ? error : EIO), doing_(doing), path_(path) {
  // Uses error_, not error, so that 0 reads as EIO.
  text_ = "I/O error " + std::to_string(error_) + " (" + std::strerror(error_) +
          ") while " + doing_ + " " + path_;
  if (!why.empty()) text_.append(": ").append(why);
}
