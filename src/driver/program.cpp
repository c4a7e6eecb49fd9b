/*
 * Takes the first clock reading and creates standard output before the run, whose timed replays
 * read that clock and print there.
 */
#include "driver/program.h"

#include "driver/clock.h"
#include "driver/current_failure.h"
#include "driver/run_sequence.h"
#include "io/out_stream.h"
#include "io/report.h"

namespace ropebench {

void runProgram() {
  try {
    takeFirstReading();
    makeStdOut();
  } catch (...) {
    reportStartupFailure(currentFailure());
  }

  try {
    runSequence();
  } catch (...) {
    reportUnhandled(currentFailure());
  }
}

}  // namespace ropebench
