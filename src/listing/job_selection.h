// Which of the upload list's areas and files one job lists: the areas that
// HIDE= leaves (all of them with "/ALL"), of those the ones that "/AREAS="
// chooses, and of each area's files at most "/MAX=" many. Chosen per area
// and counted per area, so that a walk pays nothing per file for them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bounded_text.h"

// The most files "/MAX=" may keep to an area.
inline constexpr std::uint64_t kMostFilesPerArea = 9999;

// text as a whole number from 1 to kMostFilesPerArea, in plain digits
// without a leading zero; none otherwise.
std::optional<std::uint64_t> MostFilesOf(std::string_view text);
bool IsMostFilesCount(std::string_view text);

// One pattern of "/AREAS=": area_pattern.h's form, "!" in front to leave
// the areas it matches out.
struct AreaChoice {
  Text pattern;
  bool leavesOut = false;
};

// The patterns of an "/AREAS=" value, split at its commas; none for an
// empty value. An empty item (",," or a lone "!") adds a pattern that
// matches no area; IsAreaPatternList refuses such a value.
std::vector<AreaChoice> AreaChoicesOf(std::string_view value);
// True for one or more patterns, none of them empty.
bool IsAreaPatternList(std::string_view value);

class JobSelection {
 public:
  // Every area that hiddenAreas (HIDE='s patterns; none with "/ALL")
  // leaves, every file of them.
  explicit JobSelection(std::span<const Text> hiddenAreas = {})
      : hiddenAreas_(hiddenAreas) {}
  // Also only the areas that choices choose (all with none), and at most
  // mostPerArea files of each (no cap with 0). hiddenAreas must outlive
  // the selection.
  JobSelection(std::span<const Text> hiddenAreas,
               std::vector<AreaChoice> choices, std::uint64_t mostPerArea)
      : hiddenAreas_(hiddenAreas),
        choices_(std::move(choices)),
        mostPerArea_(mostPerArea) {}

  // Whether the job lists the area of this name (trimmed, as the walk
  // reads it): no HIDE= pattern matches it, and it matches a pattern of
  // "/AREAS=" without "!" (or there is none such) and none with "!".
  bool ListsArea(std::string_view areaName) const;
  // Whether the job lists the position-th file (from 1) of that area,
  // counted among the area's files that the job's filter (the packet's
  // memory of announced files), if any, lets through.
  bool ListsFile(std::string_view areaName, std::uint64_t position) const {
    return ListsArea(areaName) &&
           (mostPerArea_ == 0 || position <= mostPerArea_);
  }
  // The most files listed of an area; 0 for no cap.
  std::uint64_t mostPerArea() const { return mostPerArea_; }

 private:
  std::span<const Text> hiddenAreas_;
  std::vector<AreaChoice> choices_;
  std::uint64_t mostPerArea_ = 0;
};
