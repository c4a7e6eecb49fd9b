// Replaying a trace: every recorded insertion applied in table order to a document that
// starts empty. This loop is what the benchmark times.
#pragma once

#include "rope/rope.h"
#include "traces/trace.h"

namespace ropebench {

// The final document of `trace`. Records with empty text are skipped without looking at
// their position; a text longer than 2,147,483,647 bytes raises Fail "Sequence.length".
// The rope may reference the trace's texts (insertBorrowed): they must outlive it.
Rope replay(const Trace& trace);

}  // namespace ropebench
