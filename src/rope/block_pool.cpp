#include "rope/block_pool.h"

#include <cstdlib>
#include <new>

namespace ropebench {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}

void BlockPool::newChunk() {
  auto* chunk = static_cast<char*>(std::malloc(kChunkBytes));
  if (chunk == nullptr) throw std::bad_alloc();
  unused_ = chunk;
  end_ = chunk + kChunkBytes / blockSize_ * blockSize_;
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
