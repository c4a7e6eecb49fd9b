// One timed replay and its report line on standard output.
#pragma once

#include "traces/trace.h"

namespace ropebench {

// Replays `trace` between two clock readings and writes "took N ms\n" to stdOut, flushed
// at once. N counts the millisecond boundaries of the clock that passed between the two
// readings, so it is never negative.
void timedReplay(const Trace& trace);

}  // namespace ropebench
