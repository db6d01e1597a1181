#include "listing/area_pattern.h"

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool MatchesOne(char patternChar, char nameChar) {
  return patternChar == '?' || FoldCase(patternChar) == FoldCase(nameChar);
}

}  // namespace

// On a mismatch only the last "*" needs to take one more character: any
// earlier star's choice can be matched just as well by the later one, so
// the search never backtracks further and stays within length times length.
bool MatchesAreaPattern(std::string_view pattern, std::string_view areaName) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos;  // the last "*" passed
  std::size_t starAt = 0;                     // where its run ends now
  while (n < areaName.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starAt = n;
    } else if (p < pattern.size() && MatchesOne(pattern[p], areaName[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++starAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesAnyAreaPattern(std::span<const Text> patterns,
                           std::string_view areaName) {
  for (const Text& pattern : patterns) {
    if (MatchesAreaPattern(pattern, areaName)) return true;
  }
  return false;
}
