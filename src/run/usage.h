// The program's own help and version texts.
#pragma once

#include <string_view>

inline constexpr std::string_view kVersion = "qxlst 1.51.0";

// Usage, the configuration format and the exit statuses.
std::string_view UsageText();
