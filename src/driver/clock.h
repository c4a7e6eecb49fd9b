// The benchmark's clock: wall-clock time of day in exact integer nanoseconds, guarded so
// that the readings it hands out never go backwards, even when the system clock is set
// back while the program runs.
#pragma once

#include <cstdint>

namespace ropebench {

// Start-up: the reading that later readings are held against. It is never reported.
// Raises Fail "Time.now" when the system clock cannot be read.
void takeFirstReading();

// Nanoseconds since the Unix epoch with microsecond resolution, and never less than the
// reading before it. Raises Fail "Time.now" when the system clock cannot be read.
std::int64_t readClock();

// Whole milliseconds of a reading, truncated toward zero.
constexpr std::int64_t toMilliseconds(std::int64_t reading) {
  return reading / 1'000'000;
}

}  // namespace ropebench
