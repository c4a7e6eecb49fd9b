#include "rope/block_pool.h"

#include <cstdlib>
#include <new>

namespace ropebench {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}

void BlockPool::refill() {
  std::size_t count = kChunkBytes / blockSize_;
  auto* chunk = static_cast<char*>(std::malloc(count * blockSize_));
  if (chunk == nullptr) throw std::bad_alloc();
  // Thread the chunk front to back so consecutive allocations are adjacent in memory.
  for (std::size_t i = count; i-- > 0;) {
    auto* block = reinterpret_cast<FreeBlock*>(chunk + i * blockSize_);
    block->next = free_;
    free_ = block;
  }
}

void* BlockPool::allocateUnpooled() {
  void* block = std::malloc(blockSize_);
  if (block == nullptr) throw std::bad_alloc();
  ++live_;
  return block;
}

void BlockPool::releaseUnpooled(void* block) {
  std::free(block);
  --live_;
}

}  // namespace ropebench
