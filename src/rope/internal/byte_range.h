// The byte range [from, to) of a range call, clamped to the document as insert clamps its
// position: bytes before 0 or past the end are not there to read.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ropebench {

struct ByteRange {
  std::int32_t from, to;
  std::int32_t length() const { return to - from; }
};

// Raises a Fail failure, naming the call, when `to` lies before `from`.
[[noreturn, gnu::cold]] void refuseBackwardRange(const char* call, std::int32_t from,
                                                 std::int32_t to);

inline ByteRange clampRange(const char* call, std::int32_t from, std::int32_t to,
                            std::int32_t length) {
  if (to < from) refuseBackwardRange(call, from, to);
  const std::int32_t start = std::clamp(from, 0, length);
  return {start, std::clamp(to, start, length)};
}

}  // namespace ropebench
