// The memory layer as the tree sees it: blocks for nodes of its two sizes, text buffers
// of a size class (text_store.h, the class a leaf records), their release, and the counts
// that show nothing is left behind. The pools behind it (block_pool.h, pool_chunks.h,
// pool_reserve.h, free_block.h) are the layer's own. Beside these, users reach the system
// through system_memory.h, the seam every request passes and tests make fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory/block_pool.h"
#include "memory/text_store.h"

namespace ropebench {

// Pools for the two node sizes. Every thread has its own pools, so ropes that share no
// node can be built on different threads at once without a lock; all of a thread's pools
// carve their blocks from the same chunks (pool_chunks.h). Defined here, not in a source
// file, so that taking and giving back a block is inlined where a node is built or freed.
inline thread_local constinit BlockPool smallNodes{16};   // Leaf, Unary
inline thread_local constinit BlockPool branchNodes{24};  // Branch

// A 16-byte block (a Leaf or a Unary) and a 24-byte one (a Branch). Throws
// std::bad_alloc when the system has no memory.
inline void* allocateSmallNode() {
  return smallNodes.allocate();
}
inline void* allocateBranchNode() {
  return branchNodes.allocate();
}
inline void releaseSmallNode(void* block) {
  smallNodes.release(block);
}
inline void releaseBranchNode(void* block) {
  branchNodes.release(block);
}

// Makes sure that the next `branches` and `smalls` takeReserved... calls on this thread
// cannot fail, so that a caller can ask for everything first and then build without a
// failure halfway. Throws std::bad_alloc when the system has no memory.
inline void reserveNodes(std::size_t branches, std::size_t smalls) {
  branchNodes.reserve(branches);
  smallNodes.reserve(smalls);
}
inline void* takeReservedSmallNode() {
  return smallNodes.allocateReserved();
}
inline void* takeReservedBranchNode() {
  return branchNodes.allocateReserved();
}

// Pools for text buffers, index c - 1 holding blocks of 64 * c bytes (TextStore c), and for
// records of pieces of 40 and 96 bytes. Records of 64 bytes share the first text pool: no
// two pools of a thread may have the same block size, since ended threads hand their
// blocks over by size. Defined here so that a record, taken at every edit of a kept
// version, is taken inline.
inline constexpr std::size_t kTextPools = 16;
inline thread_local constinit BlockPool textPools[kTextPools] = {
    BlockPool{64},  BlockPool{128}, BlockPool{192}, BlockPool{256}, BlockPool{320}, BlockPool{384},
    BlockPool{448}, BlockPool{512}, BlockPool{576}, BlockPool{640}, BlockPool{704}, BlockPool{768},
    BlockPool{832}, BlockPool{896}, BlockPool{960}, BlockPool{1024}};
inline thread_local constinit BlockPool recordPools[2] = {BlockPool{kRecordRoom[0]},
                                                          BlockPool{kRecordRoom[2]}};
// The pool of the records of kRecordRoom[c] bytes.
inline BlockPool& recordPool(int c) {
  return c == 1 ? textPools[0] : recordPools[c / 2];
}

// Storage for at least `capacity` bytes: a pooled buffer (capacity rounded up to a
// multiple of 64) up to MaxPooledTextLength, an exact heap buffer beyond.
char* allocateHeapText(std::int32_t capacity, TextStore& store);
inline char* allocateText(std::int32_t capacity, TextStore& store) {
  if (capacity > MaxPooledTextLength) [[unlikely]]
    return allocateHeapText(capacity, store);
  const int c = capacity <= 64 ? 1 : (capacity + 63) / 64;
  store = TextStore(c);
  return static_cast<char*>(textPools[c - 1].allocate());
}
void releaseText(char* bytes, TextStore store);
// Storage for a record of at least `bytes` bytes, up to MaxRecordLength, whose store
// (Pieces40 to Pieces96) releaseText takes back.
inline char* allocateRecord(std::int32_t bytes, TextStore& store) {
  const int c = (bytes > kRecordRoom[0]) + (bytes > kRecordRoom[1]);
  store = TextStore(int(TextStore::Pieces40) + c);
  return static_cast<char*>(recordPool(c).allocate());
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
