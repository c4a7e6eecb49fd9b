// Text buffers of sixteen size classes and heap texts, and the counts of what is live.
#include "memory/memory.h"

#include <iterator>

#include "memory/pool_chunks.h"
#include "memory/system_memory.h"

namespace ropebench {

namespace {

// Index c - 1 holds the pool of TextStore c, blocks of 64 * c bytes; one set per thread.
constexpr std::size_t kTextPools = 16;
thread_local constinit BlockPool textPools[kTextPools] = {
    BlockPool{64},  BlockPool{128}, BlockPool{192}, BlockPool{256}, BlockPool{320}, BlockPool{384},
    BlockPool{448}, BlockPool{512}, BlockPool{576}, BlockPool{640}, BlockPool{704}, BlockPool{768},
    BlockPool{832}, BlockPool{896}, BlockPool{960}, BlockPool{1024}};
// The pools of records of pieces of 40 and 96 bytes; records of 64 bytes share the text
// pool of that size, since no two pools of a thread may have the same block size (ended
// threads hand their blocks over by size).
thread_local constinit BlockPool recordPools[2] = {BlockPool{kRecordRoom[0]},
                                                   BlockPool{kRecordRoom[2]}};
static_assert(std::size(kRecordRoom) == 3 && kRecordRoom[1] == 64 &&
              std::size_t(TextStore::Pieces96) - std::size_t(TextStore::Pieces40) == 2 &&
              kRecordRoom[2] == MaxRecordLength);
BlockPool& recordPool(int c) {
  return c == 1 ? textPools[0] : recordPools[c / 2];
}
thread_local std::size_t heapTexts = 0;

// The pool of a pooled buffer, whatever it holds.
BlockPool& poolOf(TextStore store) {
  if (store >= TextStore::Pieces40 && store <= TextStore::Pieces96) {
    return recordPool(int(store) - int(TextStore::Pieces40));
  }
  return textPools[store == TextStore::Chunk64 ? 0 : int(store) - 1];
}
// One pool per pooled size class, the largest within what a pool's blocks may be.
static_assert(kTextPools == std::size_t(TextStore::Pooled1024) &&
              kTextPools == std::size_t(TextStore::Heap) - 1);
static_assert(MaxPooledTextLength <= std::int32_t(BlockPool::kMaxBlockSize));

}  // namespace

char* allocateText(std::int32_t capacity, TextStore& store) {
  if (capacity <= MaxPooledTextLength) {
    const int c = capacity <= 64 ? 1 : (capacity + 63) / 64;
    store = TextStore(c);
    return static_cast<char*>(textPools[c - 1].allocate());
  }
  store = TextStore::Heap;
  auto* bytes = static_cast<char*>(systemAllocate(std::size_t(capacity)));
  ++heapTexts;
  return bytes;
}

void releaseText(char* bytes, TextStore store) {
  if (store == TextStore::Borrowed) return;
  if (store == TextStore::Heap) {
    systemFree(bytes);
    --heapTexts;
    return;
  }
  poolOf(store).release(bytes);
}

char* allocateRecord(std::int32_t bytes, TextStore& store) {
  const int c = (bytes > kRecordRoom[0]) + (bytes > kRecordRoom[1]);
  store = TextStore(int(TextStore::Pieces40) + c);
  return static_cast<char*>(recordPool(c).allocate());
}

std::size_t liveNodes() {
  return smallNodes.live() + branchNodes.live();
}

std::size_t liveTextBuffers() {
  std::size_t live = 0;
  for (const BlockPool& pool : textPools)
    live += pool.live();
  for (const BlockPool& pool : recordPools)
    live += pool.live();
  return live;
}

std::size_t liveHeapTexts() {
  return heapTexts;
}

std::size_t poolBytesFromSystem() {
  return PoolChunks::systemBytes();
}

std::size_t poolBytesInUse() {
  return PoolChunks::systemBytes() - PoolChunks::untakenBytes();
}

}  // namespace ropebench
