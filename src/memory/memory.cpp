// Text buffers of sixteen size classes, records of pieces of three, heap texts, and the
// counts of what is live.
#include "memory/memory.h"

#include <iterator>

#include "memory/pool_chunks.h"
#include "memory/system_memory.h"

namespace ropebench {

namespace {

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
static_assert(std::size(kRecordRoom) == 3 && kRecordRoom[1] == 64 &&
              std::size_t(TextStore::Pieces96) - std::size_t(TextStore::Pieces40) == 2 &&
              kRecordRoom[2] == MaxRecordLength);

}  // namespace

char* allocateHeapText(std::int32_t capacity, TextStore& store) {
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
