/*
 * Reads the values of "/MAX=" and "/AREAS=" and decides which areas a job lists. Each yes-or-no
 * check runs the parser that also yields the value, so the two can't disagree. ListsArea lets a
 * pattern that leaves an area out win over one that chooses it.
 */
#include "listing/job_selection.h"

#include <charconv>

#include "listing/area_pattern.h"

std::optional<std::uint64_t> MostFilesOf(std::string_view text) {
  std::uint64_t value = 0;
  // This refuses "0" itself too, which leaves 0 free to mean no cap.
  if (text.empty() || text[0] == '0') return std::nullopt;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  // "12a" stops at the "a", short of the end; a number too big for 64 bits comes back as an error.
  if (error != std::errc() || ptr != end || value > kMostFilesPerArea) {
    return std::nullopt;
  }
  return value;
}

bool IsMostFilesCount(std::string_view text) {
  return MostFilesOf(text).has_value();
}

std::vector<AreaChoice> AreaChoicesOf(std::string_view value) {
  std::vector<AreaChoice> choices;
  if (value.empty()) return choices;
  for (;;) {
    const std::size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    AreaChoice choice;
    if (!item.empty() && item[0] == '!') {
      choice.leavesOut = true;
      item.remove_prefix(1);
    }
    // An empty pattern would match only an empty name, which no area has.
    choice.pattern = item;
    choices.push_back(choice);
    if (comma == std::string_view::npos) break;
    // After a trailing comma the loop runs once more on an empty value, so "A," gives "A" and an
    // empty pattern.
    value.remove_prefix(comma + 1);
  }
  return choices;
}

bool IsAreaPatternList(std::string_view value) {
  if (value.empty()) return false;
  for (const AreaChoice& choice : AreaChoicesOf(value)) {
    if (choice.pattern.Empty()) return false;
  }
  return true;
}

bool JobSelection::ListsArea(std::string_view areaName) const {
  if (MatchesAnyAreaPattern(hiddenAreas_, areaName)) return false;
  bool anyChooses = false;
  bool chosen = false;
  for (const AreaChoice& choice : choices_) {
    if (choice.leavesOut) {
      // Decides at once, wherever it stands in the list: "G*,!GAMES" lists GOLF but not GAMES.
      if (MatchesAreaPattern(choice.pattern, areaName)) return false;
    } else {
      anyChooses = true;
      chosen = chosen || MatchesAreaPattern(choice.pattern, areaName);
    }
  }
  // With only "!" patterns, whatever they don't match is listed.
  return chosen || !anyChooses;
}
