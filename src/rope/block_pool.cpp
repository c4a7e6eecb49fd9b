#include "rope/block_pool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace ropebench {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}

void BlockPool::newChunk(std::size_t blocks) {
  const std::size_t bytes = std::max(kChunkBytes / blockSize_, blocks) * blockSize_;
  auto* chunk = static_cast<char*>(std::malloc(bytes));
  if (chunk == nullptr) throw std::bad_alloc();
  unused_ = chunk;
  end_ = chunk + bytes;
}

std::size_t BlockPool::live() const {
  std::size_t live = carved_;
  for (const FreeBlock* block = free_; block != nullptr; block = block->next)
    --live;
  return live;
}

void* BlockPool::allocateUnpooled() {
  void* block = std::malloc(blockSize_);
  if (block == nullptr) throw std::bad_alloc();
  ++carved_;
  return block;
}

void BlockPool::releaseUnpooled(void* block) {
  std::free(block);
  --carved_;
}

}  // namespace ropebench
