/*
 * Reports an I/O failure as a single console line and ends the process with the error number.
 */
#include "support/io_failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/console.h"

void FailIo(int error, std::string_view doing, std::string_view path) {
  if (error <= 0) error = EIO;
  std::string line = "qxlst: I/O error " + std::to_string(error) + " (" +
                     std::strerror(error) + ") while ";
  line.append(doing);
  line += ' ';
  line.append(path);
  ConsoleFreshLine();
  RestoreNormalColor();
  ConsoleWrite(line);
  ConsoleEndLine();
  // Capped because a POSIX parent sees only the low eight bits: 256 would read as 0, success.
  std::exit(error > 255 ? 255 : error);
}
