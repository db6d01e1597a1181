// The HIDE= patterns on arbitrary bytes, against a reference matcher
// written here as plainly as the rules say them: "*" any run of characters
// (none included), "?" exactly one, every other character itself, ASCII
// letters in either case. One input is a pattern and an area name, split
// at the first NUL byte (which neither may then hold).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "listing/area_pattern.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

char Folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether pattern from p matches name from n, by trying every split a star
// may take; memoised, so that long runs of stars stay quick.
bool Matches(std::string_view pattern, std::string_view name, std::size_t p,
             std::size_t n, std::vector<signed char>& memo) {
  signed char& known = memo[p * (name.size() + 1) + n];
  if (known >= 0) return known;
  bool result;
  if (p == pattern.size()) {
    result = n == name.size();
  } else if (pattern[p] == '*') {
    result = Matches(pattern, name, p + 1, n, memo) ||
             (n < name.size() && Matches(pattern, name, p, n + 1, memo));
  } else {
    result = n < name.size() &&
             (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n])) &&
             Matches(pattern, name, p + 1, n + 1, memo);
  }
  known = result;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t split = bytes.find('\0');
  if (split == std::string_view::npos) return 0;
  std::string_view pattern = bytes.substr(0, split);
  std::string_view name = bytes.substr(split + 1);
  if (pattern.size() > 255 || name.size() > 255) return 0;  // a Text each
  std::vector<signed char> memo((pattern.size() + 1) * (name.size() + 1), -1);
  Check(MatchesAreaPattern(pattern, name) ==
        Matches(pattern, name, 0, 0, memo));
  return 0;
}
