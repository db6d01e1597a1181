// The program's own help text.
#pragma once

#include <string_view>

// Usage, the configuration format and the exit statuses.
std::string_view UsageText();
