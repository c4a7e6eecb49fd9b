// Small moves, the size of most inserts, done inline.
#pragma once

#include <cstdint>
#include <cstring>

namespace ropebench {

// Copies up to 16 bytes with at most four moves, the way small copies are done inline:
// two overlapping pieces cover every length of their range. Every byte is read before
// any is written, so the two ranges may overlap, as in memmove. Most inserts are one to
// three bytes.
inline void moveSmall(char* to, const char* from, std::int32_t m) {
  if (m <= 3) {  // the common sizes first: a typed byte, or one wrapped in quotes
    if (m == 1) {
      *to = *from;
    } else if (m > 1) {
      std::uint16_t head, tail;
      std::memcpy(&head, from, 2);
      std::memcpy(&tail, from + m - 2, 2);
      std::memcpy(to, &head, 2);
      std::memcpy(to + m - 2, &tail, 2);
    }
  } else if (m < 8) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + m - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + m - 4, &tail, 4);
  } else {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + m - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + m - 8, &tail, 8);
  }
}

}  // namespace ropebench
