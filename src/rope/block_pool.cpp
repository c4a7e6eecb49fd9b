#include "rope/block_pool.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "rope/system_memory.h"

namespace ropebench {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}

void BlockPool::newChunk(std::size_t blocks) {
  const std::size_t bytes = std::max(kChunkBytes / blockSize_, blocks) * blockSize_;
  auto* chunk = static_cast<char*>(systemAllocate(bytes));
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
  void* block = systemAllocate(blockSize_);
  ++carved_;
  return block;
}

void BlockPool::releaseUnpooled(void* block) {
  systemFree(block);
  --carved_;
}

#if ROPEBENCH_POOL_BYPASS
// What a pooled chunk guarantees, blocks taken one by one: a failure here comes before
// the caller has changed anything, and what was set aside stays for the next reserve.
void BlockPool::setAside(std::size_t blocks) {
  while (setAside_ < blocks) {
    reserved_ = ::new (systemAllocate(blockSize_)) FreeBlock{reserved_};
    ++setAside_;
  }
}

void* BlockPool::takeSetAside() {
  FreeBlock* block = reserved_;
  assert(block != nullptr && "allocateReserved without a reserve covering it");
  reserved_ = block->next;
  --setAside_;
  ++carved_;
  return block;
}

BlockPool::~BlockPool() {
  while (FreeBlock* block = reserved_) {
    reserved_ = block->next;
    systemFree(block);
  }
  setAside_ = 0;
}
#endif

}  // namespace ropebench
