// Where nodes and leaf texts come from, and where they go back to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rope/block_pool.h"
#include "rope/node.h"

namespace ropebench {

inline constexpr std::int32_t MaxLeafLength = 1024;

// Pools for the two node sizes. Every thread has its own pools, so ropes that share no
// node can be built on different threads at once without a lock; all of a thread's pools
// carve their blocks from the same chunks (pool_chunks.h).
inline thread_local constinit BlockPool smallNodes{16};   // Leaf, Unary
inline thread_local constinit BlockPool branchNodes{24};  // Branch
inline BlockPool& smallNodePool() {
  return smallNodes;
}
inline BlockPool& branchNodePool() {
  return branchNodes;
}

// Storage for at least `capacity` bytes: a pooled buffer (capacity rounded up to a
// multiple of 64) up to MaxLeafLength, an exact heap buffer beyond.
char* allocateText(std::int32_t capacity, TextStore& store);
void releaseText(char* bytes, TextStore store);

// The node of a new leaf whose text is already allocated. Should there be none, the text
// goes back, so that no text is left without a leaf to hold it.
inline void* allocateLeafFor(char* bytes, TextStore store) {
  try {
    return smallNodePool().allocate();
  } catch (...) {
    releaseText(bytes, store);
    throw;
  }
}

// The capacity to ask for when a leaf written in place outgrows its buffer and must hold
// `total` bytes: written in place once, likely written again, so room to grow, up to the
// most a leaf that takes inserts can hold. (Twice the old length n, taken after the cap so
// that a leaf of 2^30 bytes or more cannot overflow it.)
inline std::int32_t grownCapacity(std::int32_t n, std::int32_t total) {
  const std::int32_t room = 2 * (n < MaxLeafLength / 2 ? n : MaxLeafLength / 2);
  return total > room ? total : room;
}

// Bytes a buffer of this store can hold; 0 when it may not be written in place.
inline std::int32_t textCapacity(TextStore store) {
  const auto c = std::int32_t(store);
  return c >= std::int32_t(TextStore::Pooled64) && c <= std::int32_t(TextStore::Pooled1024) ? 64 * c
                                                                                            : 0;
}

// Nodes, pooled text buffers and heap texts handed out by this thread's pools less those
// freed on this thread; back where they were once every rope built since is gone. (A
// rope handed to another thread and freed there moves its count to that thread.)
std::size_t liveNodes();
std::size_t liveTextBuffers();
std::size_t liveHeapTexts();

// Bytes the pools of every thread have taken from the system. Memory is never given
// back, but what an ended thread's pools held is reused by the threads after it.
std::size_t poolBytesFromSystem();
// The same less the part of this thread's newest chunk that no pool has taken yet: what a
// heap footprint should count, as malloc counts its blocks and not the top of its heap
// (a huge chunk is taken whole, 2 MiB at a time).
std::size_t poolBytesInUse();

}  // namespace ropebench
