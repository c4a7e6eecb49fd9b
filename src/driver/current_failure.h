// What the top-level handlers report for the exception in flight.
#pragma once

#include "io/failure.h"

namespace ropebench {

// Call only inside a catch block. A FailureError gives its own Failure. Anything else
// that escapes the run (memory exhaustion above all) still ends it with a one-line report
// and the failure status instead of an abort: it becomes Fail with a short description,
// "out of memory" for std::bad_alloc.
Failure currentFailure();

}  // namespace ropebench
