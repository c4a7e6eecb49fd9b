// TEMPORARY: stands in for erase until the rope's own erase is merged; delete then.
#include "io/failure.h"
#include "rope/rope.h"

namespace ropebench {

Rope erase(Rope, std::int32_t, std::int32_t) {
  raise(Failure::fail("erase is not built yet"));
}

void eraseFrom(Rope&, std::int32_t, std::int32_t) {
  raise(Failure::fail("erase is not built yet"));
}

}  // namespace ropebench
