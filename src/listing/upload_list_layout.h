// The upload list as the board writes it, for the walk and for the check
// that reads the list as the walk does. An area block is a separator line,
// the area name line, four lines nobody reads, then entries of three lines
// each. Columns are 1-based.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::string_view kSeparatorLine =
    "-------------------------------------------------------------------------"
    "------";                                 // exactly 79 hyphens
static_assert(kSeparatorLine.size() == 79);
inline constexpr int kAreaHeadingSkippedLines = 4;

// One field of an entry: where it starts and how many columns it has.
struct ListColumns {
  std::size_t column;
  std::size_t width;
  constexpr std::size_t last() const { return column + width - 1; }
};

inline constexpr ListColumns kFileNameColumns = {1, 12};         // line 1
inline constexpr ListColumns kSizeColumns = {14, 12};            // line 1
// The upload date, which only the web site's data formats read.
inline constexpr ListColumns kDateColumns = {26, 15};            // line 1
inline constexpr ListColumns kDescriptionColumns = {41, 40};     // line 1
inline constexpr ListColumns kUploaderColumns = {17, 23};        // line 2
inline constexpr ListColumns kMoreDescriptionColumns = {41, 20}; // line 2
// Line 3 of an entry is read and never looked at.
inline constexpr int kEntryLines = 3;
