// Plain models of replay used to check the tables without a rope: a walk over
// document lengths, and a gap buffer that builds the final document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "traces/trace.h"

namespace ropebench::test_support {

// The index of the first record whose position lies outside the document as it
// stands when that record is reached (insert-only replay, empty texts skipped).
std::optional<std::size_t> firstPositionOutside(const Trace& trace);

// The final document of the trace. Every position must be inside the document.
std::string replayIntoGapBuffer(const Trace& trace);

}  // namespace ropebench::test_support
