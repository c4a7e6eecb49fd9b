// The benchmark program. It reads nothing: the traces are compiled in, and the only
// outputs are four report lines on standard output and four result files.

#include "driver/clock.h"
#include "driver/current_failure.h"
#include "driver/run_sequence.h"
#include "io/out_stream.h"
#include "io/report.h"

int main() {
  using namespace ropebench;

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
  // Every report line was flushed as it was written and every result file is closed:
  // nothing is left to do but end with the ordinary success status.
  return 0;
}
