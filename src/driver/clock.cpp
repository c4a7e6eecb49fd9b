#include "driver/clock.h"

#include <sys/time.h>

#include "io/failure.h"
#include "io/system_calls.h"

namespace ropebench {
namespace {

// The value most recently handed out; readClock never returns less.
std::int64_t lastReading = 0;

// seconds * 10^9 + microseconds * 10^3, exactly: a time of day that does not fit 64 bits
// (after the year 2262) is refused rather than wrapped into a wrong reading.
std::int64_t nanoseconds(const timeval& now) {
  std::int64_t fromSeconds = 0;
  std::int64_t fromMicroseconds = 0;
  std::int64_t total = 0;
  if (__builtin_mul_overflow(std::int64_t(now.tv_sec), std::int64_t(1'000'000'000), &fromSeconds) ||
      __builtin_mul_overflow(std::int64_t(now.tv_usec), std::int64_t(1'000), &fromMicroseconds) ||
      __builtin_add_overflow(fromSeconds, fromMicroseconds, &total)) {
    raise(FailureKind::Overflow);
  }
  return total;
}

std::int64_t systemTime() {
  timeval now{};
  if (systemCalls().gettimeofday(&now) == -1) raise(Failure::fail("Time.now"));
  return nanoseconds(now);
}

}  // namespace

void takeFirstReading() {
  lastReading = systemTime();
}

std::int64_t readClock() {
  const std::int64_t now = systemTime();
  if (lastReading > now) return lastReading;
  lastReading = now;
  return now;
}

}  // namespace ropebench
