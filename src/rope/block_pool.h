// Fixed-size blocks for nodes and leaf texts. Each pool hands out the most recently
// freed block first, so a node rebuilt right after its predecessor died lands in the
// same, still cached, memory; when none is free it carves the next block from a 64 KiB
// chunk, touching memory only as it is used. Chunks stay reserved for the life of the
// process.
//
// A pool is not synchronised: each thread has its own (see memory.h). A block may be
// freed on another thread than the one it came from; it then joins that thread's pool.
//
// Sanitizer builds hand every block to malloc instead, so that use after free and leaks
// of single nodes are caught. Chunks and those single blocks both come from
// systemAllocate (system_memory.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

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
    if (std::size_t(end_ - unused_) < blockSize_) [[unlikely]]
      if (free_ == nullptr) newChunk(1);
    return allocateReserved();
#endif
  }

  // Makes sure that the next `blocks` allocations need no new chunk, so allocateReserved
  // cannot fail. Sanitizer builds set that many blocks aside from malloc instead.
  void reserve(std::size_t blocks) {
#if !ROPEBENCH_POOL_BYPASS
    if (std::size_t(end_ - unused_) < blocks * blockSize_) [[unlikely]]
      newChunk(blocks);
#else
    if (setAside_ < blocks) setAside(blocks);
#endif
  }
  // An allocation covered by reserve (or by allocate's own test): it cannot fail.
  void* allocateReserved() {
#if ROPEBENCH_POOL_BYPASS
    return takeSetAside();
#else
    if (FreeBlock* block = free_) {
      free_ = block->next;
      return block;
    }
    void* block = unused_;
    unused_ += blockSize_;
    ++carved_;
    return block;
#endif
  }

  void release(void* block) {
#if ROPEBENCH_POOL_BYPASS
    releaseUnpooled(block);
#else
    free_ = ::new (block) FreeBlock{free_};
#endif
  }

#if ROPEBENCH_POOL_BYPASS
  // The blocks set aside go back to the system when the thread ends.
  ~BlockPool();
#endif

  std::uint32_t blockSize() const {
    return blockSize_;
  }
  // Blocks this pool handed out less those released to it. Counting walks the free list,
  // so that allocating and releasing count nothing.
  std::size_t live() const;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  // A fresh chunk of at least `blocks` blocks; what is left of the old one is not used.
  void newChunk(std::size_t blocks);
  void* allocateUnpooled();
  void releaseUnpooled(void* block);
#if ROPEBENCH_POOL_BYPASS
  void setAside(std::size_t blocks);
  void* takeSetAside();
  FreeBlock* reserved_ = nullptr;  // blocks from malloc that no allocation has taken yet
  std::size_t setAside_ = 0;
#endif

  FreeBlock* free_ = nullptr;
  char* unused_ = nullptr;  // the rest of the newest chunk, never handed out yet
  char* end_ = nullptr;
  std::size_t carved_ = 0;  // or, in sanitizer builds, blocks handed out and not freed
  std::uint32_t blockSize_;
};

}  // namespace ropebench
