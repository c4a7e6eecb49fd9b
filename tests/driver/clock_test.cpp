#include "driver/clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "fake_system_calls.h"
#include "io/failure.h"

namespace ropebench {
namespace {

using test_support::Answer;
using test_support::Call;
using test_support::FakeSystemCalls;

Failure failureOf(void (*operation)()) {
  try {
    operation();
  } catch (const FailureError& error) {
    return error.failure();
  }
  ADD_FAILURE() << "no failure was raised";
  return {};
}

void scriptTimesOfDay(FakeSystemCalls& calls,
                      std::initializer_list<std::pair<std::int64_t, std::int64_t>> times) {
  for (auto [seconds, microseconds] : times) {
    calls.script(Call::Gettimeofday, Answer::timeOfDay(seconds, microseconds));
  }
}

TEST(ReadClock, FormsExactNanosecondsFromSecondsAndMicroseconds) {
  FakeSystemCalls calls;
  // 1.7e9 seconds is past 2^31, and the sum needs all of 61 bits: any narrowing or
  // floating-point step on the way loses the last digits.
  scriptTimesOfDay(calls, {{0, 0}, {1'700'000'000, 123'456}, {1'700'000'000, 999'999}});
  takeFirstReading();
  EXPECT_EQ(readClock(), 1'700'000'000'123'456'000);
  EXPECT_EQ(readClock(), 1'700'000'000'999'999'000);
}

TEST(ReadClock, NeverReturnsLessThanTheReadingBefore) {
  FakeSystemCalls calls;
  // The system clock goes back twice: once below the start-up reading, once below a
  // reading handed out later. The guard holds the highest value until time catches up.
  scriptTimesOfDay(calls, {{100, 500}, {100, 400}, {100, 600}, {99, 0}, {100, 600}, {100, 601}});
  takeFirstReading();
  std::vector<std::int64_t> readings;
  for (int i = 0; i < 5; ++i)
    readings.push_back(readClock());
  EXPECT_EQ(readings, (std::vector<std::int64_t>{100'000'500'000, 100'000'600'000, 100'000'600'000,
                                                 100'000'600'000, 100'000'601'000}));
}

TEST(ReadClock, UnreadableClockRaisesTimeNowAndLeavesTheGuardAlone) {
  FakeSystemCalls calls;
  calls.script(Call::Gettimeofday, Answer::timeOfDay(200, 0));
  calls.script(Call::Gettimeofday, Answer::fails(EFAULT));
  calls.script(Call::Gettimeofday, Answer::timeOfDay(150, 0));
  takeFirstReading();
  const Failure failure = failureOf([] { readClock(); });
  EXPECT_EQ(failure.kind, FailureKind::Fail);
  EXPECT_EQ(failure.text, "Time.now");
  EXPECT_EQ(readClock(), 200'000'000'000);
}

TEST(ReadClock, UnreadableClockAtStartUpRaisesTimeNow) {
  FakeSystemCalls calls;
  calls.script(Call::Gettimeofday, Answer::fails(EFAULT));
  const Failure failure = failureOf(takeFirstReading);
  EXPECT_EQ(failure.kind, FailureKind::Fail);
  EXPECT_EQ(failure.text, "Time.now");
}

TEST(ReadClock, TimeOfDayBeyondSixtyFourBitsOfNanosecondsIsRefused) {
  FakeSystemCalls calls;
  calls.script(Call::Gettimeofday, Answer::timeOfDay(INT64_MAX / 1'000'000'000 + 1, 0));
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
