// Where nodes and leaf texts come from, and where they go back to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rope/block_pool.h"
#include "rope/node.h"

namespace ropebench {

inline constexpr std::int32_t MaxLeafLength = 1024;

// Pools for the two node sizes.
BlockPool& smallNodePool();   // Leaf, Unary
BlockPool& branchNodePool();  // Branch

// Storage for a text that is being written in place: a pooled buffer whose capacity is
// the next power of two from 32 up to MaxLeafLength, or an exact heap buffer for longer
// texts, which never grow.
char* allocateText(std::int32_t length, TextStore& store);
// Storage for exactly `length` bytes, in the store TextStore::Heap.
char* allocateExactText(std::int32_t length);
void releaseText(char* bytes, TextStore store);
// Bytes a buffer of this store can hold; 0 when it may not be written in place.
inline std::int32_t textCapacity(TextStore store) {
  if (store == TextStore::Borrowed || store == TextStore::Heap) return 0;
  return std::int32_t(32) << (int(store) - 1);
}

// Nodes and pooled text buffers currently handed out; 0 once every rope is gone.
std::size_t liveNodes();
std::size_t liveTextBuffers();
std::size_t liveHeapTexts();

}  // namespace ropebench
