#include "driver/run_sequence.h"

#include <array>
#include <cstddef>
#include <string>

#include "driver/replay.h"
#include "driver/timed_replay.h"
#include "driver/write_result.h"
#include "rope/rope.h"
#include "traces/trace.h"

namespace ropebench {

void runSequence() {
  runSequence(replay);
}

void runSequence(UntimedReplay untimedReplay) {
  const std::array<const Trace*, 4> traces = catalogue();

  for (const Trace* trace : traces)
    timedReplay(*trace);

  // All four documents exist before the first file is opened: a directory that takes no
  // files still sees every replay run.
  std::array<Rope, 4> documents;
  for (std::size_t i = 0; i < traces.size(); ++i)
    documents[i] = untimedReplay(*traces[i]);

  for (std::size_t i = 0; i < traces.size(); ++i) {
    writeResult(documents[i], std::string(traces[i]->resultFile));
  }
}

}  // namespace ropebench
