/*
 * Checks timedReplay against a scripted clock: the line it prints, how often it reads the clock,
 * and what happens when its second reading fails. One fake serves both the clock and standard
 * output. The tests script three readings at a time, the first for takeFirstReading and the other
 * two for timedReplay, so the two must be called in that order.
 */
#include "driver/timed_replay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/clock.h"
#include "fake_system_calls.h"
#include "fixture_trace.h"
#include "io/failure.h"
#include "io/out_stream.h"

namespace ropebench {
namespace {

using test_support::Answer;
using test_support::Call;
using test_support::FakeSystemCalls;
using test_support::FixtureTrace;

struct TimeOfDay {
  std::int64_t seconds;
  std::int64_t microseconds;
};

class TimedReplay : public testing::Test {
 protected:
  void SetUp() override {
    // Standard output is a pipe that takes everything, made once per process as at
    // start-up; its writes reach whichever fake is installed when they happen.
    calls.always(Call::Fstat, Answer::returns(0), 1);
    // GoogleTest builds a new fixture for each test, so these answers are set again every time,
    // although makeStdOut below runs only in the first.
    calls.always(Call::Isatty, Answer::returns(0), 1);
    calls.always(Call::Write, Answer::takesAll(), 1);
    static const bool made = (makeStdOut(), true);
    (void)made;
  }

  FakeSystemCalls calls;
  // Several records, so that a clock read per record would show in the count of reads.
  FixtureTrace trace{"fixture", {{0, "abc"}, {1, "xy"}, {5, "z"}}};
};

TEST_F(TimedReplay, ReportsTheMillisecondBoundariesBetweenItsTwoReadings) {
  struct Case {
    const char* what;
    TimeOfDay startUp, start, end;
    std::string line;
  };
  // The expected figure is the end in whole milliseconds less the start in whole milliseconds:
  // from 1000 s 900 us to 1001 s 100 us it is 1001000 - 1000000 = 1000. A reading that falls
  // behind an earlier one counts as the earlier one: after 1000.5 s a start at 900 s counts as
  // 1000.5 s, so an end at 1000.501 s gives 1 ms.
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
    for (const TimeOfDay& t : {c.startUp, c.start, c.end}) {
      calls.script(Call::Gettimeofday, Answer::timeOfDay(t.seconds, t.microseconds));
    }
    takeFirstReading();
    // Drops the start-up read and the calls of earlier cases from the record, so that the checks
    // below see timedReplay alone.
    calls.forgetCalls();
    timedReplay(trace);
    EXPECT_EQ(calls.callsOf(Call::Gettimeofday).size(), 2u);
    // One line, one write: the line has left the program before timedReplay returns.
    EXPECT_EQ(calls.writesTo(1), std::vector<std::string>{c.line});
  }
}

TEST_F(TimedReplay, UnreadableEndClockRaisesTimeNowAndPrintsNothing) {
  calls.script(Call::Gettimeofday, Answer::timeOfDay(1000, 0));
  calls.script(Call::Gettimeofday, Answer::timeOfDay(1000, 0));
  // This answers the reading after the replay; the two before it succeed, so the failure comes
  // when the replay is already done.
  calls.script(Call::Gettimeofday, Answer::fails(EFAULT));
  takeFirstReading();
  try {
    timedReplay(trace);
    ADD_FAILURE() << "no failure was raised";
  } catch (const FailureError& error) {
    EXPECT_EQ(error.failure().kind, FailureKind::Fail);
    EXPECT_EQ(error.failure().text, "Time.now");
  }
  // Shows that no part of the line goes out before the end reading is known.
  EXPECT_TRUE(calls.writesTo(1).empty());
}

}  // namespace
}  // namespace ropebench
