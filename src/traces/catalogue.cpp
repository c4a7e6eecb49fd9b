/*
 * Gathers pointers to the four trace constants, copying no table.
 */
#include "traces/trace.h"

namespace ropebench {

std::array<const Trace*, 4> catalogue() {
  return {&traces::svelte, &traces::rust23, &traces::tesk23, &traces::automerge};
}

}  // namespace ropebench
