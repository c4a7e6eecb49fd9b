// A pool's slow paths (block_pool.h): new runs, blocks from the reserve, the hand-over at
// a thread's end, counting live blocks, and the malloc path of sanitizer builds.
#include "memory/block_pool.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "memory/pool_chunks.h"
#include "memory/pool_reserve.h"
#include "memory/system_memory.h"

namespace ropebench {

namespace {
// A pool's runs double with its use from a few pages up to this, so a size that is
// rarely asked for holds little, and a busy one takes a new run rarely.
constexpr std::size_t kFirstRunBytes = 4 * 1024;
constexpr std::size_t kLargestRunBytes = 64 * 1024;
}  // namespace

void BlockPool::enlist() {
  PoolChunks::enlist(*this);
  adoptReservedBlocks();
}

bool BlockPool::adoptReservedBlocks() {
  const FreeChain chain = PoolReserve::takeBlocks(blockSize_);
  if (chain.head == nullptr) return false;
  relink(chain.tail, blockSize_, free_);
  free_ = chain.head;
  return true;
}

void BlockPool::refill() {
  if (!enlisted_) {
    enlist();
    if (free_ != nullptr) return;
  } else if (adoptReservedBlocks()) {
    return;
  }
  newRun(1);
}

void BlockPool::newRun(std::size_t blocks) {
  if (!enlisted_) enlist();
  freeRange(unused_, end_);
  unused_ = end_ = nullptr;
  const std::size_t least = blocks * blockSize_;
  // An ended thread's run of this size first: a thread doing what the last one did then
  // finds every block and run as that one left them, and asks for no memory at all.
  char* begin = nullptr;
  char* end = nullptr;
  if (PoolReserve::takeRange(blockSize_, least, begin, end)) {
    unused_ = begin;
    end_ = end;
    return;
  }
  const std::size_t wanted = std::clamp(runBytes_, kFirstRunBytes, kLargestRunBytes);
  const std::size_t most = std::max(least, wanted / blockSize_ * blockSize_);
  const PoolChunks::Run run = PoolChunks::take(*this, least, most);
  unused_ = run.begin;
  end_ = run.end;
  runBytes_ += std::size_t(run.end - run.begin);
}

void BlockPool::freeRange(char* begin, char* end) {
  for (; begin != nullptr && std::size_t(end - begin) >= blockSize_; begin += blockSize_) {
    unpoisonBytes(begin, blockSize_);  // as if handed out, then released, but never out
    makeFree(begin, blockSize_, free_);
    free_ = begin;
  }
}

#if ROPEBENCH_CHECK_RESERVES
void BlockPool::uncoveredBlock() {
  std::fputs("ropebench: a pool block was taken as reserved that no reserve covers\n", stderr);
  std::abort();
}
#endif

void BlockPool::forgetRuns() {
  free_ = unused_ = end_ = nullptr;
  runBytes_ = 0;
#if ROPEBENCH_CHECK_RESERVES
  covered_ = 0;  // the run and the free blocks that a reserve counted are gone
#endif
}

void BlockPool::surrender() {
  PoolReserve::giveRange(blockSize_, unused_, end_);
  unused_ = end_ = nullptr;
  FreeChain chain;
  chain.head = free_;
  for (char* block = free_; block != nullptr; block = nextFree(block, blockSize_)) {
    chain.tail = block;
    ++chain.count;
  }
  free_ = nullptr;
  runBytes_ = 0;
  if (chain.head != nullptr) PoolReserve::giveBlocks(blockSize_, chain);
}

void* BlockPool::allocateUnpooled() {
  void* block = systemAllocate(blockSize_);
  ++out_;
  return block;
}

void BlockPool::releaseUnpooled(void* block) {
  systemFree(block);
  --out_;
}

#if ROPEBENCH_POOL_BYPASS
// What a pooled chunk guarantees, blocks taken one by one: a failure here comes before
// the caller has changed anything, and what was set aside stays for the next reserve.
void BlockPool::setAside(std::size_t blocks) {
  while (setAside_ < blocks) {
    reserved_ = ::new (systemAllocate(blockSize_)) SetAside{reserved_};
    ++setAside_;
  }
}

void* BlockPool::takeSetAside() {
  SetAside* block = reserved_;
  assert(block != nullptr && "allocateReserved without a reserve covering it");
  reserved_ = block->next;
  --setAside_;
  ++out_;
  return block;
}

BlockPool::~BlockPool() {
  while (SetAside* block = reserved_) {
    reserved_ = block->next;
    systemFree(block);
  }
  setAside_ = 0;
}
#endif

}  // namespace ropebench
