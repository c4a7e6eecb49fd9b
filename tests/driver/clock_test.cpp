#include "driver/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fake_clock.h"
#include "io/failure.h"

namespace ropebench {
namespace {

using testing::FakeClock;

Failure failureOf(void (*operation)()) {
  try {
    operation();
  } catch (const FailureError& error) {
    return error.failure();
  }
  ADD_FAILURE() << "no failure was raised";
  return {};
}

TEST(ReadClock, FormsExactNanosecondsFromSecondsAndMicroseconds) {
  FakeClock clock;
  // 1.7e9 seconds is past 2^31, and the sum needs all of 61 bits: any narrowing or
  // floating-point step on the way loses the last digits.
  clock.times = {{0, 0}, {1'700'000'000, 123'456}, {1'700'000'000, 999'999}};
  takeFirstReading();
  EXPECT_EQ(readClock(), 1'700'000'000'123'456'000);
  EXPECT_EQ(readClock(), 1'700'000'000'999'999'000);
}

TEST(ReadClock, NeverReturnsLessThanTheReadingBefore) {
  FakeClock clock;
  // The system clock goes back twice: once below the start-up reading, once below a
  // reading handed out later. The guard holds the highest value until time catches up.
  clock.times = {{100, 500}, {100, 400}, {100, 600}, {99, 0}, {100, 600}, {100, 601}};
  takeFirstReading();
  std::vector<std::int64_t> readings;
  for (int i = 0; i < 5; ++i)
    readings.push_back(readClock());
  EXPECT_EQ(readings, (std::vector<std::int64_t>{100'000'500'000, 100'000'600'000, 100'000'600'000,
                                                 100'000'600'000, 100'000'601'000}));
}

TEST(ReadClock, UnreadableClockRaisesTimeNowAndLeavesTheGuardAlone) {
  FakeClock clock;
  clock.times = {{200, 0}, {0, 0, true}, {150, 0}};
  takeFirstReading();
  const Failure failure = failureOf([] { readClock(); });
  EXPECT_EQ(failure.kind, FailureKind::Fail);
  EXPECT_EQ(failure.text, "Time.now");
  EXPECT_EQ(readClock(), 200'000'000'000);
}

TEST(ReadClock, UnreadableClockAtStartUpRaisesTimeNow) {
  FakeClock clock;
  clock.times = {{0, 0, true}};
  const Failure failure = failureOf(takeFirstReading);
  EXPECT_EQ(failure.kind, FailureKind::Fail);
  EXPECT_EQ(failure.text, "Time.now");
}

TEST(ReadClock, TimeOfDayBeyondSixtyFourBitsOfNanosecondsIsRefused) {
  FakeClock clock;
  clock.times = {{INT64_MAX / 1'000'000'000 + 1, 0}};
  EXPECT_EQ(failureOf(takeFirstReading).kind, FailureKind::Overflow);
}

TEST(ToMilliseconds, TruncatesTowardZero) {
  struct Case {
    std::int64_t reading;
    std::int64_t milliseconds;
  };
  const Case cases[] = {
      {0, 0},
      {999'999, 0},
      {1'000'000, 1},
      {1'999'999'000, 1'999},
      {1'700'000'000'123'456'000, 1'700'000'000'123},
      {-1, 0},  // before the epoch: toward zero, not toward minus infinity
      {-1'500'000, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toMilliseconds(c.reading), c.milliseconds) << "reading " << c.reading;
  }
}

}  // namespace
}  // namespace ropebench
