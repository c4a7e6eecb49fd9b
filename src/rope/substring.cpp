// substring: the bytes of a range copied out through the forward chunk range.
#include "rope/internal/byte_range.h"
#include "rope/rope.h"

namespace ropebench {

std::string substring(const Rope& rope, std::int32_t from, std::int32_t to) {
  const ByteRange range = clampRange("substring", from, to, rope.length());
  std::string bytes;
  bytes.reserve(std::size_t(range.length()));
  for (std::string_view piece : chunks(rope, range.from, range.to))
    bytes += piece;
  return bytes;
}

}  // namespace ropebench
