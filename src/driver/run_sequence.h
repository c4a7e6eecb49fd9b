// The whole run after start-up: the timed pass, the untimed pass and the file phase.
#pragma once

#include "rope/rope.h"
#include "traces/trace.h"

namespace ropebench {

// How the untimed pass replays a trace. Always `replay` in the program; a test puts a
// replay in its place that also notes when it runs, to see where in the run the pass lies.
using UntimedReplay = Rope (*)(const Trace& trace);

// Times one replay of each trace of the catalogue and reports it, then replays each
// trace once more, untimed, and writes the four documents to their result files.
void runSequence(UntimedReplay untimedReplay);
void runSequence();

}  // namespace ropebench
