// Turning failures into text and ending the process with them.
#pragma once

#include <string>
#include <string_view>

#include "io/failure.h"

namespace ropebench {

std::string failureMessage(const Failure& failure);
// The short name of an error number ("acces", "intr", ...), "<UNKNOWN>" when unlisted.
std::string_view errnoName(int code);

// The handler in force once the run has begun: one report line, exit-time flush, status 1.
[[noreturn]] void reportUnhandled(const Failure& failure);
// The handler during start-up: the bare kind name and a notice, status 2, no stream touched.
[[noreturn]] void reportStartupFailure(const Failure& failure);

}  // namespace ropebench
