// Length and position arithmetic is signed 32-bit; a result out of range is a failure,
// never a wrapped value.
#pragma once

#include <cstdint>

#include "io/failure.h"

namespace ropebench {

[[noreturn]] void raiseOverflow();

inline std::int32_t checkedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) raiseOverflow();
  return sum;
}

inline std::int32_t checkedSub(std::int32_t a, std::int32_t b) {
  std::int32_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) raiseOverflow();
  return difference;
}

}  // namespace ropebench
