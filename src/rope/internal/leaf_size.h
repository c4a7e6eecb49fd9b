// How large a leaf may be: the most merged bytes the leaf rules let one leaf hold, and the
// room a leaf written in place asks for when it outgrows its buffer.
#pragma once

#include <cstdint>

#include "memory/text_store.h"

namespace ropebench {

inline constexpr std::int32_t MaxLeafLength = 1024;
// Every leaf that takes inserts fits a pooled buffer, so that it can be written in place.
static_assert(MaxLeafLength <= MaxPooledTextLength);

// The capacity to ask for when a leaf written in place outgrows its buffer and must hold
// `total` bytes: written in place once, likely written again, so room to grow, up to the
// most a leaf that takes inserts can hold. (Twice the old length n, taken after the cap so
// that a leaf of 2^30 bytes or more cannot overflow it.)
inline std::int32_t grownCapacity(std::int32_t n, std::int32_t total) {
  const std::int32_t room = 2 * (n < MaxLeafLength / 2 ? n : MaxLeafLength / 2);
  return total > room ? total : room;
}

}  // namespace ropebench
