// The upload list's lint for `--check`: the list read exactly as a listing
// job reads it, nothing written, and what would probably not come out as
// meant (entries out of step, fields out of their columns, a file listed
// twice in an area, tabs, UTF-8, mixed line ends).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/upload_date.h"
#include "support/text_file.h"

// A warning about the list: a short kind that groups repeats, the line
// (1-based; 0 for the whole file) and what it means for the listings.
struct ListFinding {
  std::string_view kind;
  std::size_t line;
  std::string text;
};

// Takes each finding as the lint meets it.
using ListFindings = std::function<void(ListFinding finding)>;

// What the lint found besides its findings.
struct LintedList {
  std::vector<std::string> areaNames;  // every area, in the list's order
};

// Whether a job of the board reads the entries' dates: /JSON and /ATOM
// do, where a listing prints the date columns as they stand.
enum class DatesRead { kByNoJob, kByDataJobs };

// Walks list as a job that hides every area, with the operator's SYSOP=
// name and DATES= order, and hands each finding to report; the dates'
// findings only when datesRead says a job reads them.
// Requires: list open at its start; the console silenced (the walk would
// draw its progress). Throws IoError when the list cannot be read, after
// the findings met before.
LintedList LintUploadList(TextReader& list, std::string_view sysopName,
                          DateOrder dateOrder, DatesRead datesRead,
                          const ListFindings& report);
