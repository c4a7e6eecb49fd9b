// A parsed trace checked against its document and packed for replay: every patch's
// position and deleted count in bytes, inside the document as it is at that patch.
#pragma once

#include <string>

#include "replay/loaded_trace.h"
#include "replay/parse_trace.h"

namespace ropebench::replay {

// Positions count code points. When every text is ASCII they are already byte counts;
// otherwise each is converted over the document's code-point widths, O(log n) a patch.
// Raises LoadError, e.g. "txns[812].patches[0]: deletes 5 bytes at 1200, past the end
// (1198)" (code points instead of bytes when the trace has other text than ASCII).
LoadedTrace packTrace(std::string name, const RawTrace& raw);

}  // namespace ropebench::replay
