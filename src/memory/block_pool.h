// Fixed-size blocks for nodes and leaf texts. Each pool hands out the most recently
// freed block first, so a node rebuilt right after its predecessor died lands in the
// same, still cached, memory; when none is free it carves the next block from its run,
// a stretch of its thread's chunks (see pool_chunks.h) that grows with the pool's use,
// touching memory only as it is used.
//
// Freed in another order than they were built (an undo history's versions die in any
// order), the blocks of a free list scatter, and whatever is built from them next touches
// a new cache line for almost every node. So each pool counts the blocks it has out, and
// when a thread's pools have every block back, they start again from the front of the
// thread's first chunk (PoolChunks::everyBlockBack): what the thread builds next lies packed
// in ascending memory, as in a fresh process, but in pages already mapped.
//
// A pool is not synchronised: each thread has its own, a thread_local that lives as long
// as its thread (see memory.h). A block may be freed on another thread than the one it
// came from; it then joins that thread's pool. When a thread ends, its pools' free blocks
// and unused runs go to a process-wide reserve (pool_reserve.h), which a pool that runs
// dry takes from before its thread asks the system for more.
//
// Sanitizer builds that want every node's life seen (ROPEBENCH_POOL_BYPASS) hand every
// block to malloc instead, so that use after free and leaks of single nodes are caught.
// Under AddressSanitizer with the pools on, free blocks are poisoned instead (free_block.h).
// Chunks and single blocks both come from the system through system_memory.h.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

#include "memory/free_block.h"
#include "memory/pool_chunks.h"

namespace ropebench {

class BlockPool {
 public:
  // The largest block a pool hands out: the process-wide reserve keeps one list per
  // block size up to it (pool_reserve.cpp).
  static constexpr std::uint32_t kMaxBlockSize = 1024;

  // blockSize: a multiple of 8, at most kMaxBlockSize.
  constexpr explicit BlockPool(std::uint32_t blockSize) : blockSize_(blockSize) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  void* allocate() {
    spendCover();
#if ROPEBENCH_POOL_BYPASS
    return allocateUnpooled();
#else
    if (std::size_t(end_ - unused_) < blockSize_) [[unlikely]]
      if (free_ == nullptr) refill();
    return take();
#endif
  }

  // Makes sure that the next `blocks` allocations need no new run, so allocateReserved
  // cannot fail. Sanitizer builds set that many blocks aside from malloc instead.
  void reserve(std::size_t blocks) {
    cover(blocks);
#if !ROPEBENCH_POOL_BYPASS
    if (std::size_t(end_ - unused_) < blocks * blockSize_) [[unlikely]]
      newRun(blocks);
#else
    if (setAside_ < blocks) setAside(blocks);
#endif
  }
  // An allocation covered by reserve: it cannot fail.
  void* allocateReserved() {
    spendReserve();
#if ROPEBENCH_POOL_BYPASS
    return takeSetAside();
#else
    return take();
#endif
  }

  void release(void* block) {
#if ROPEBENCH_POOL_BYPASS
    releaseUnpooled(block);
#else
    makeFree(static_cast<char*>(block), blockSize_, free_);
    free_ = static_cast<char*>(block);
    if (--out_ == 0) [[unlikely]]
      PoolChunks::everyBlockBack();
#endif
  }

#if ROPEBENCH_POOL_BYPASS
  // The blocks set aside go back to the system when the thread ends.
  ~BlockPool();
#endif

  std::uint32_t blockSize() const {
    return blockSize_;
  }
  // Blocks this pool handed out less those released to it.
  std::size_t live() const {
    return std::size_t(out_);
  }

  // At the end of its thread: every free block and the rest of the run go to the
  // process-wide reserve; blocks still held elsewhere stay theirs.
  void surrender();

 private:
  friend class PoolChunks;

  // The first time this thread's pool needs memory: handed over at the thread's end, and
  // holding every block of its size that ended threads left, before anything new.
  void enlist();
  // The reserve's free blocks of this size join the free list; false when it had none.
  bool adoptReservedBlocks();
  // No free block and no room in the run: the reserve's blocks of this size, or a new run.
  void refill();
  // A new run with room for at least `blocks` blocks; the old run's whole blocks join the
  // free list.
  void newRun(std::size_t blocks);
  // Whole blocks of [begin, end) join the free list.
  void freeRange(char* begin, char* end);
  // Every block of the pool is back and its thread's chunks start again from the front:
  // no free block and no run.
  void forgetRuns();
#if !ROPEBENCH_POOL_BYPASS
  // The block freed last, else the next one of the run.
  void* take() {
    ++out_;
    if (char* block = free_) {
      unpoisonBytes(block, blockSize_);
      free_ = nextFree(block, blockSize_);
      return block;
    }
    // Past the run's end lies another pool's memory.
    assert(std::size_t(end_ - unused_) >= blockSize_ && "a block taken past its run");
    void* block = unused_;
    unpoisonBytes(block, blockSize_);
    unused_ += blockSize_;
    return block;
  }
#endif

  // What the last reserve still covers, counted in builds that check it
  // (ROPEBENCH_CHECK_RESERVES): the blocks it asked for, less one for every allocation
  // since, whether that took a free block or the run. Free blocks are not counted, so a
  // reserved allocation that would run past the run in some state of the pool stops the
  // program in every state of it, not only in the rare one where it happens.
#if ROPEBENCH_CHECK_RESERVES
  void cover(std::size_t blocks) {
    covered_ = blocks;
  }
  void spendCover() {
    if (covered_ > 0) --covered_;
  }
  void spendReserve() {
    if (covered_ == 0) uncoveredBlock();
    --covered_;
  }
  [[noreturn, gnu::cold]] static void uncoveredBlock();
  std::size_t covered_ = 0;
#else
  void cover(std::size_t) {}
  void spendCover() {}
  void spendReserve() {}
#endif
  void* allocateUnpooled();
  void releaseUnpooled(void* block);
#if ROPEBENCH_POOL_BYPASS
  struct SetAside {
    SetAside* next;
  };
  void setAside(std::size_t blocks);
  void* takeSetAside();
  SetAside* reserved_ = nullptr;  // blocks from malloc that no allocation has taken yet
  std::size_t setAside_ = 0;
#endif

  char* free_ = nullptr;    // the most recently freed block
  char* unused_ = nullptr;  // the rest of the run, never handed out yet
  char* end_ = nullptr;
  // Blocks handed out less blocks released to this pool. A block freed on another thread
  // than its own joins that thread's pool, so a count may go below zero, and a count of
  // zero alone does not show that every block is back (pool_chunks.h says when it does).
  std::int64_t out_ = 0;
  std::size_t runBytes_ = 0;       // bytes of all runs this pool has taken
  BlockPool* nextPool_ = nullptr;  // the next pool of this thread that has taken a run
  bool enlisted_ = false;
  std::uint32_t blockSize_;
};

}  // namespace ropebench
