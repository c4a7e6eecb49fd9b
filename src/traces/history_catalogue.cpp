/*
 * Index i here and in catalogue() means the same history.
 */
#include "traces/history.h"

namespace ropebench {

std::array<const History*, 4> historyCatalogue() {
  return {&histories::svelte, &histories::rust23, &histories::tesk23, &histories::automerge};
}

}  // namespace ropebench
