// The counts of the balancing rules and of the finger's gap states that a build made to find
// out (ROPEBENCH_RULE_COUNTS) keeps: the randomized tests and the fuzzer print them, so one
// can see which rare rows a run reached.
#pragma once

#include <string>

#include "rope/internal/rules.h"

namespace ropebench {

// "Row1=12 Row2=0 ..." when counting is compiled in, else "".
std::string describeRuleCounts();

}  // namespace ropebench
