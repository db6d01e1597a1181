// The patterns of HIDE= lines, which keep areas out of the listings: "*"
// stands for any run of characters (none included), "?" for exactly one,
// every other character for itself, ASCII letters in either case.
#pragma once

#include <span>
#include <string_view>

#include "support/bounded_text.h"

// True when pattern matches the whole of areaName.
bool MatchesAreaPattern(std::string_view pattern, std::string_view areaName);

// True when any of patterns matches the whole of areaName.
bool MatchesAnyAreaPattern(std::span<const Text> patterns,
                           std::string_view areaName);
