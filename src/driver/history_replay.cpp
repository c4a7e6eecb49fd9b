#include "driver/history_replay.h"

#include <cstddef>

namespace ropebench {

Rope replayHistory(const History& history) {
  // A local rather than the caller's result, as in replay(): a fixed place on the stack.
  Rope rope = emptyRope();
  if (!history.startContent.empty()) insertBorrowedInto(rope, 0, history.startContent);
  const std::size_t count = history.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Patch patch = history.patch(i);
    if (patch.deleted != 0) eraseFrom(rope, patch.position, patch.deleted);
    if (!patch.text.empty()) insertBorrowedInto(rope, patch.position, patch.text);
  }
  Rope result = std::move(rope);
  return result;
}

}  // namespace ropebench
