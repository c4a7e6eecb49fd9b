// Fixed-size blocks for nodes and leaf texts. Each pool keeps a free list carved from
// 64 KiB chunks; a freed block is the next one handed out, so a node rebuilt right after
// its predecessor died lands in the same, still cached, memory. Chunks stay reserved for
// the life of the process (and stay reachable, so leak checkers do not count them).
//
// Sanitizer builds hand every block to malloc instead, so that use after free and leaks
// of single nodes are caught.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ropebench {

class BlockPool {
 public:
  constexpr explicit BlockPool(std::uint32_t blockSize) : blockSize_(blockSize) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  void* allocate() {
#if ROPEBENCH_POOL_BYPASS
    return allocateUnpooled();
#else
    if (free_ == nullptr) refill();
    FreeBlock* block = free_;
    free_ = block->next;
    ++live_;
    return block;
#endif
  }

  void release(void* block) {
#if ROPEBENCH_POOL_BYPASS
    releaseUnpooled(block);
#else
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_;
    free_ = freed;
    --live_;
#endif
  }

  std::uint32_t blockSize() const {
    return blockSize_;
  }
  // Blocks handed out and not yet released.
  std::size_t live() const {
    return live_;
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  void refill();
  void* allocateUnpooled();
  void releaseUnpooled(void* block);

  FreeBlock* free_ = nullptr;
  std::uint32_t blockSize_;
  std::size_t live_ = 0;
};

}  // namespace ropebench
