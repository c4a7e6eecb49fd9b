#include "driver/timed_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/clock.h"
#include "fake_clock.h"
#include "fixture_trace.h"
#include "io/failure.h"
#include "io/out_stream.h"

namespace ropebench {
namespace {

using testing::FakeClock;
using testing::FixtureTrace;
using TimeOfDay = FakeClock::TimeOfDay;

// Standard output is made once per process, as at start-up; its writes reach whichever
// fake is installed when they happen.
void makeStdOutOnce() {
  static const bool made = (makeStdOut(), true);
  (void)made;
}

class TimedReplay : public ::testing::Test {
 protected:
  void SetUp() override { makeStdOutOnce(); }

  FakeClock clock;
  // Several records, so that a clock read per record would be caught by the fake.
  FixtureTrace trace{"fixture", {{0, "abc"}, {1, "xy"}, {5, "z"}}};
};

TEST_F(TimedReplay, ReportsTheMillisecondBoundariesBetweenItsTwoReadings) {
  struct Case {
    const char* what;
    TimeOfDay startUp, start, end;
    std::string line;
  };
  const Case cases[] = {
      {"no boundary between the readings", {1000, 100}, {1000, 200}, {1000, 900}, "took 0 ms\n"},
      {"one microsecond across a boundary", {1000, 0}, {1000, 999}, {1000, 1000}, "took 1 ms\n"},
      {"1.999 ms from a boundary", {1000, 0}, {1000, 2000}, {1000, 3999}, "took 1 ms\n"},
      {"boundaries counted, not the truncated difference (999.2 ms)",
       {1000, 0},
       {1000, 900},
       {1001, 100},
       "took 1000 ms\n"},
      {"57 ms", {1000, 0}, {1000, 0}, {1000, 57000}, "took 57 ms\n"},
      {"four digits, no separator", {1000, 0}, {1000, 0}, {1001, 234000}, "took 1234 ms\n"},
      {"clock set back during the replay", {1000, 0}, {1000, 5000}, {999, 0}, "took 0 ms\n"},
      {"clock set back before the replay, not caught up at its end",
       {1000, 500000},
       {900, 0},
       {1000, 499999},
       "took 0 ms\n"},
      {"clock set back before the replay, caught up during it",
       {1000, 500000},
       {900, 0},
       {1000, 501000},
       "took 1 ms\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.times = {c.startUp, c.start, c.end};
    clock.stdoutWrites.clear();
    takeFirstReading();
    timedReplay(trace);
    // One line, one write: the line has left the program before timedReplay returns.
    EXPECT_EQ(clock.stdoutWrites, std::vector<std::string>{c.line});
    EXPECT_TRUE(clock.times.empty()) << "the clock was read fewer than two times";
  }
}

TEST_F(TimedReplay, UnreadableEndClockRaisesTimeNowAndPrintsNothing) {
  clock.times = {{1000, 0}, {1000, 0}, {0, 0, true}};
  takeFirstReading();
  try {
    timedReplay(trace);
    ADD_FAILURE() << "no failure was raised";
  } catch (const FailureError& error) {
    EXPECT_EQ(error.failure().kind, FailureKind::Fail);
    EXPECT_EQ(error.failure().text, "Time.now");
  }
  EXPECT_TRUE(clock.stdoutWrites.empty());
}

}  // namespace
}  // namespace ropebench
