// Whether the tables were generated from the reference histories, judged by the
// digests of the data files at build time. The catalogue numbers and reference
// results hold only for that data; a build from other data runs the same code.
#pragma once

#include "traces/trace.h"

namespace ropebench::traces {

// True when this trace, one of the four constants, was built from its reference file.
bool isReferenceData(const Trace& trace);

// True when all four were.
bool isReferenceData();

}  // namespace ropebench::traces
