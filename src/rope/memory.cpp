/*
 * Hands out node blocks and leaf text buffers and takes them back. Text of up to 1024 bytes comes
 * from the smallest of six pools that fits, longer text from malloc. The TextStore written at
 * allocation must stay with the bytes, since releaseText picks the way back by it alone.
 */
#include "rope/memory.h"

#include <bit>
#include <cstdlib>
#include <new>

namespace ropebench {

namespace {

constinit BlockPool smallNodes{16};
constinit BlockPool branchNodes{24};
// Index c - 1 holds the pool of TextStore c, blocks of 32 << (c - 1) bytes.
constinit BlockPool textPools[6] = {BlockPool{32},  BlockPool{64},  BlockPool{128},
                                    BlockPool{256}, BlockPool{512}, BlockPool{1024}};
std::size_t heapTexts = 0;

// Needs 1 to 1024. For 32 the bit width of 31 is 5, giving class 1; for 33 it is 6, giving class
// 2.
int pooledClass(std::int32_t length) {
  int width = std::bit_width(static_cast<std::uint32_t>(length - 1));
  return width <= 5 ? 1 : width - 4;
}

}  // namespace

BlockPool& smallNodePool() {
  return smallNodes;
}
BlockPool& branchNodePool() {
  return branchNodes;
}

char* allocateText(std::int32_t length, TextStore& store) {
  if (length <= MaxLeafLength) {
    int c = pooledClass(length);
    store = TextStore(c);
    return static_cast<char*>(textPools[c - 1].allocate());
  }
  store = TextStore::Heap;
  return allocateExactText(length);
}

// Reports no store, so the caller must record Heap itself for releaseText to free the bytes.
char* allocateExactText(std::int32_t length) {
  auto* bytes = static_cast<char*>(std::malloc(std::size_t(length)));
  if (bytes == nullptr) throw std::bad_alloc();
  ++heapTexts;
  return bytes;
}

void releaseText(char* bytes, TextStore store) {
  if (store == TextStore::Borrowed) return;
  if (store == TextStore::Heap) {
    std::free(bytes);
    --heapTexts;
    return;
  }
  textPools[int(store) - 1].release(bytes);
}

std::size_t liveNodes() {
  return smallNodes.live() + branchNodes.live();
}

std::size_t liveTextBuffers() {
  std::size_t live = 0;
  for (const BlockPool& pool : textPools)
    live += pool.live();
  return live;
}

std::size_t liveHeapTexts() {
  return heapTexts;
}

}  // namespace ropebench
