// One trace replayed in one mode for a number of rounds, each round timed whole, and what
// the last round's document looks like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/document_check.h"
#include "replay/replay_modes.h"
#include "replay/replay_subjects.h"
#include "replay/rope_shape.h"
#include "replay/round_statistics.h"

namespace ropebench::replay {

struct ReplayResult {
  std::string trace;
  ReplayChoice choice;
  std::size_t patches = 0;
  std::size_t insertions = 0;  // patches with text to insert
  std::size_t deletions = 0;   // patches that delete, and are not ignored
  std::int64_t length = 0;     // of the final document, in bytes
  std::vector<std::int64_t> roundNs;
  Quartiles nsPerPatch;
  double medianMs = 0;  // of a whole round
  RopeShape shape;
  DocumentCheck check;
  double loadMs = 0;
};

// Raises what the rope raises (FailureError, std::bad_alloc).
ReplayResult timeReplay(const ReplaySubject& subject, ReplayChoice choice, int rounds, bool check);

}  // namespace ropebench::replay
