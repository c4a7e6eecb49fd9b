// What the pools of ended threads left: free blocks by size, and the unused rest of their
// chunks. Touched only when a thread ends and when a pool or a thread's chunks run dry, so
// one lock is enough.
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory/free_block.h"

namespace ropebench {

class PoolReserve {
 public:
  static void giveBlocks(std::uint32_t blockSize, FreeChain chain);
  // Every reserved block of this size (an empty chain when there is none).
  static FreeChain takeBlocks(std::uint32_t blockSize);

  // A stretch of chunk memory nobody uses: the rest of a pool's run, kept for a pool of
  // the same block size, or (blockSize 0) the rest of a thread's chunk, for any use. One
  // too short to note is dropped (it stays part of its chunk, which its blocks keep
  // reachable).
  static void giveRange(std::uint32_t blockSize, char* begin, char* end);
  // One stretch given with this block size, whole, of at least `least` bytes; false when
  // there is none.
  static bool takeRange(std::uint32_t blockSize, std::size_t least, char*& begin, char*& end);
};

}  // namespace ropebench
