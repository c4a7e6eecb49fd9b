/*
 * Times the filling of pool text blocks from a small source, one block after another.
 */
#include "measures/fresh_memory_floor.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "memory/memory.h"

namespace ropebench::bench {

double writeFreshMemory(std::int64_t bytes) {
  constexpr std::int32_t kBlock = MaxPooledTextLength;
  std::vector<char> source(kBlock, 'f');
  std::vector<char*> blocks;
  // One slot beyond the full blocks holds a partial last one, so no push_back reallocates while
  // the clock runs.
  blocks.reserve(std::size_t(bytes / kBlock + 1));
  TextStore store{};
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t left = bytes; left > 0; left -= kBlock) {
    char* block = allocateText(kBlock, store);
    // With blocks of 100, 250 bytes are copied as 100, 100 and 50.
    std::memcpy(block, source.data(), std::size_t(left < kBlock ? left : kBlock));
    blocks.push_back(block);
  }
  // The compiler may not drop copies into memory it cannot see read.
  asm volatile("" : : "r"(blocks.data()) : "memory");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (char* block : blocks)
    releaseText(block, store);
  return seconds;
}

}  // namespace ropebench::bench
