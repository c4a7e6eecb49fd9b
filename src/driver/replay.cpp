#include "driver/replay.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "io/failure.h"

namespace ropebench {
namespace {

constexpr std::size_t kMaxTextLength = std::numeric_limits<std::int32_t>::max();

// Kept out of line so that the loop body stays a length test, a zero test and one call.
[[noreturn, gnu::noinline, gnu::cold]] void refuseTextLength() {
  raise(Failure::fail("Sequence.length"));
}

}  // namespace

Rope replay(const Trace& trace) {
  // The loop's rope lives in this frame rather than in the caller's result, so that its
  // address is a fixed place on the stack instead of a pointer to reload.
  Rope rope = emptyRope();
  const std::size_t count = trace.size();
  for (std::size_t i = 0; i < count; ++i) {
    const EditRecord record = trace.record(i);
    const std::size_t length = record.text.size();
    if (length > kMaxTextLength) [[unlikely]]
      refuseTextLength();
    if (length == 0) continue;
    // rope = insertBorrowed(std::move(rope), ...): handing the rope over lets insert reuse
    // the nodes that only this replay holds, and updating it where it lies keeps the rope
    // out of insert's parameter and result. The trace's texts outlive the rope, so its
    // leaves may reference them.
    insertBorrowedInto(rope, record.position, record.text);
  }
  Rope result = std::move(rope);
  return result;
}

}  // namespace ropebench
