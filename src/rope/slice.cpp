// slice: a range cut out of a copy of the rope by two splits, so that everything between
// the range's edges stays shared.
#include "rope/internal/byte_range.h"
#include "rope/rope.h"

namespace ropebench {

Rope slice(const Rope& rope, std::int32_t from, std::int32_t to) {
  const ByteRange range = clampRange("slice", from, to, rope.length());
  if (range.length() == 0) return emptyRope();
  Rope front = range.to == rope.length() ? Rope(rope) : split(rope, range.to).first;
  if (range.from == 0) return front;
  return split(std::move(front), range.from).second;
}

}  // namespace ropebench
