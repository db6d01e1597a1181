// A cheap monotonic clock for deciding when the screen is redrawn.
#pragma once

#include <cstdint>

// Nanoseconds since an arbitrary start; coarse (a few milliseconds) but
// cheap enough to ask for every line of a long list.
std::int64_t MonotonicNanoseconds();
