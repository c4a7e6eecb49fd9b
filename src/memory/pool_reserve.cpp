// The process-wide reserve of what ended threads' pools left (pool_reserve.h), under one
// lock.
#include "memory/pool_reserve.h"

#include "memory/block_pool.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace ropebench {

namespace {

// A reserved stretch keeps its own link and end in its first bytes, open to the reserve's
// code (the rest stays poisoned) while it is reserved.
struct Range {
  Range* next;
  char* end;
};

struct Reserve {
  std::mutex lock;
  // By block size / 8; ranges[0] holds the stretches for any use.
  FreeChain chains[BlockPool::kMaxBlockSize / 8 + 1];
  Range* ranges[BlockPool::kMaxBlockSize / 8 + 1] = {};
};
constinit Reserve reserve;

}  // namespace

void PoolReserve::giveBlocks(std::uint32_t blockSize, FreeChain chain) {
  const std::lock_guard<std::mutex> hold(reserve.lock);
  FreeChain& kept = reserve.chains[blockSize / 8];
  relink(chain.tail, blockSize, kept.head);
  if (kept.head == nullptr) kept.tail = chain.tail;
  kept.head = chain.head;
  kept.count += chain.count;
}

FreeChain PoolReserve::takeBlocks(std::uint32_t blockSize) {
  const std::lock_guard<std::mutex> hold(reserve.lock);
  FreeChain taken = reserve.chains[blockSize / 8];
  reserve.chains[blockSize / 8] = FreeChain{};
  return taken;
}

void PoolReserve::giveRange(std::uint32_t blockSize, char* begin, char* end) {
  if (begin == nullptr ||
      std::size_t(end - begin) < std::max<std::size_t>(blockSize, sizeof(Range)))
    return;
  const std::lock_guard<std::mutex> hold(reserve.lock);
  Range*& kept = reserve.ranges[blockSize / 8];
  unpoisonBytes(begin, sizeof(Range));
  kept = ::new (begin) Range{kept, end};
}

bool PoolReserve::takeRange(std::uint32_t blockSize, std::size_t least, char*& begin, char*& end) {
  const std::lock_guard<std::mutex> hold(reserve.lock);
  for (Range** link = &reserve.ranges[blockSize / 8]; *link != nullptr;) {
    Range* range = *link;
    if (std::size_t(range->end - reinterpret_cast<char*>(range)) >= least) {
      *link = range->next;
      begin = reinterpret_cast<char*>(range);
      end = range->end;
      poisonBytes(range, sizeof(Range));
      return true;
    }
    link = &range->next;
  }
  return false;
}

}  // namespace ropebench
