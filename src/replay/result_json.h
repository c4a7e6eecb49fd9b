// The machine-readable report: one JSON object per trace and mode, each on its own line.
#pragma once

#include <ostream>

#include "replay/replay_rounds.h"

namespace ropebench::replay {

// {"trace": ..., "mode": ..., "insertOnly": ..., "rounds": ..., "patches": ...,
//  "insertions": ..., "deletions": ..., "length": ..., "nsPerPatch": {"median", "q1", "q3"},
//  "totalMs": (median round), "roundNs": [...], "leaves": ..., "maxDepth": ...,
//  "check": "ok" | "differs" | "no endContent" | "not checked", "differsAt": N or null,
//  "loadMs": ...}
void writeResultJson(std::ostream& out, const ReplayResult& result);

}  // namespace ropebench::replay
