#include "support/clock.h"

#include <windows.h>

// The tick count moves every 10 to 16 ms, fine enough for about 25 frames
// a second, and costs no more than a memory read.
std::int64_t MonotonicNanoseconds() {
  return static_cast<std::int64_t>(GetTickCount64()) * 1'000'000;
}
