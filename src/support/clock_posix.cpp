/*
 * Reads the system's coarse monotonic clock, combining seconds and nanoseconds into one count.
 */
#include "support/clock.h"

#include <time.h>

std::int64_t MonotonicNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}
