#include "run/usage.h"

std::string_view UsageText() {
  return R"(Usage: qxlst [CONFIG]
       qxlst --check [CONFIG]
       qxlst --show FILE | --html FILE
       qxlst --help | --version

Writes new-files listings for a bulletin board from the board's upload
list. CONFIG is the configuration file (default QXLST.CFG in the current
directory). The credit file QXLST151.$$$ is made in the current directory
while the program runs.

Configuration (keys in upper case at the start of a line):
  SYSOP=name          the operator; his own uploads are not thanked
  BBS=name            the board's name (required)
  INPUT=path          the upload list to read
  HIDE=pattern        optional, any number: areas kept out of listings
                      ("*" any run, "?" one character, letters in either
                      case)
  FILE=path options   one listing per line, after the keys above;
                      options: /COLOUR (colour codes), /MESS (short
                      heading), /ACK (thanks section naming the uploaders);
                      and as words of their own: /TOTALS (files and bytes
                      per area and in all), /ALL (hidden areas too),
                      /HEAD=path and /FOOT=path (the board's own lines
                      after the banner and before the credit line)

Checking a configuration and its upload list (writes no file):
  --check [CONFIG]    reads both as a run would and prints what would fail
                      ("error") or probably not work as meant ("warning"),
                      as PATH:LINE: lines; exit status 0 when clean, 1 with
                      warnings only, 2 with any error

Viewing a listing (exit status 0, or 1 when FILE cannot be read):
  --show FILE         draws FILE as the board's callers see it: colours on
                      a terminal; UTF-8 text without codes when output is
                      a file or pipe, or when NO_COLOR is set
  --html FILE         writes FILE as one HTML page to standard output

Exit statuses:
  0   the run ended normally ("Returning to OS")
  1   the configuration file cannot be opened
  2   the configuration is incomplete, or a listing cannot be created
  3   the upload list cannot be opened (or is no file that can be read
      again from its start)
  5   the credit file cannot be created (or another run held this
      directory for 10 minutes)
  6   the credit file cannot be reopened
  7   a header or footer file cannot be opened
  255 interrupted by Ctrl-C; SIGTERM and SIGHUP end the run by that signal
  any other: an I/O error; the status is the system's error number, and
  the last line of output names it
)";
}
