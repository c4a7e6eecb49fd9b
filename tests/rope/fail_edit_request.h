// Arming a failure for the edit that follows, in tests that fail each of its requests to
// the system in turn.
#pragma once

#include <cstddef>

#include "memory/system_memory.h"
#include "rope/internal/finger.h"

namespace ropebench::test_support {

// The nth request to the system from here fails (0: none). The thread's spare finger goes
// first: a rope dropped in the attempt before gives its finger back, and the next attempt's
// edit would take it instead of asking, so the failures would skip a request.
inline void failEditRequest(std::size_t nth) {
  freeSpareFinger();
  failSystemRequest(nth);
}

}  // namespace ropebench::test_support
