// A thread's chunks (pool_chunks.h): taking them from the system, small pages first and
// huge pages once the thread has grown, and handing them over when the thread ends.
#include "memory/pool_chunks.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "memory/block_pool.h"
#include "memory/free_block.h"
#include "memory/pool_reserve.h"
#include "memory/system_memory.h"

namespace ropebench {

namespace {

constexpr std::size_t kSmallChunkBytes = 256 * 1024;
constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;
// Bytes a thread takes in small chunks before its chunks become huge pages. A thread that
// builds a few small ropes never holds a whole 2 MiB; and the program's timed replays
// (about 1.3 MiB of pools) stay on small pages, because where the system has no huge page
// ready, one costs several times what 512 small ones do (a virtual machine whose host
// takes back idle free memory in 2 MiB blocks charges for each of its 4 KiB again).
constexpr std::size_t kHugeAfterBytes = 2 * 1024 * 1024;

#if ROPEBENCH_NO_HUGE_PAGES
constexpr bool kHugePages = false;
#else
constexpr bool kHugePages = true;
#endif

// The front of every chunk a thread maps. 64 bytes, so that the first run starts on a
// cache line.
struct ChunkLink {
  char* next;  // the chunk mapped after this one, or null
  char* end;
};
constexpr std::size_t kChunkLinkBytes = 64;
static_assert(sizeof(ChunkLink) <= kChunkLinkBytes);

ChunkLink& linkOf(char* chunk) {
  return *std::launder(reinterpret_cast<ChunkLink*>(chunk));
}
// What pools may carve of a mapped chunk: all of it behind its link.
char* bodyOf(char* chunk) {
  return chunk + kChunkLinkBytes;
}
std::size_t bodyBytes(char* chunk) {
  return std::size_t(linkOf(chunk).end - bodyOf(chunk));
}

struct ThreadChunks {
  char* unused = nullptr;  // the rest of the current chunk
  char* end = nullptr;
  std::size_t taken = 0;       // bytes of chunks this thread has taken
  BlockPool* pools = nullptr;  // every pool that took a run, linked through nextPool_
  char* first = nullptr;       // the chunks this thread mapped, in order, through ChunkLink
  char* last = nullptr;
  char* again = nullptr;               // after a restart: the next mapped chunk to carve again
  std::size_t carvedSinceRestart = 0;  // bytes of runs the pools took since the last one
  bool hooked = false;                 // handOver is due at the thread's end
};
thread_local constinit ThreadChunks chunks;

constinit std::atomic<std::size_t> fromSystem{0};

// Pools that carved less than this since the last restart stay as they are: their free
// blocks fit a core's caches however they lie, and a thread that builds and drops one
// small rope at a time would otherwise restart, and take a new run, at every drop.
constexpr std::size_t kRestartAfterBytes = kSmallChunkBytes;

// The one thread whose pools may start again from the front, until restarts stop.
constinit std::atomic<const ThreadChunks*> restartingThread{nullptr};
constinit std::atomic<bool> restartsStopped{false};

constinit pthread_key_t endOfThread;

std::size_t roundUp(std::size_t bytes, std::size_t step) {
  return (bytes + step - 1) / step * step;
}

// Memory from the system. Under AddressSanitizer it comes from malloc, so that the leak
// checker sees a chunk that nobody can reach any more, and scans chunks for the heap texts
// their leaves point to (it never scans mapped memory). Otherwise it is mapped: a huge chunk must
// be a whole aligned 2 MiB, which malloc can give only by holding twice that, and malloc's books
// (which the benchmark reads) would then count memory never used.
char* systemMemory(std::size_t bytes, [[maybe_unused]] bool huge) {
#if ROPEBENCH_POOL_POISON
  auto* memory = static_cast<char*>(systemAllocate(bytes));
  poisonBytes(memory, bytes);
  return memory;
#else
  admitSystemRequest();
  const std::size_t span = huge ? bytes + kHugePageBytes : bytes;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const begin = static_cast<char*>(mapped);
  if (!huge) return begin;
  const std::size_t past = reinterpret_cast<std::uintptr_t>(begin) % kHugePageBytes;
  char* const aligned = past == 0 ? begin : begin + (kHugePageBytes - past);
  if (aligned != begin) munmap(begin, std::size_t(aligned - begin));
  if (aligned + bytes != begin + span)
    munmap(aligned + bytes, std::size_t(begin + span - (aligned + bytes)));
  // Only advice: without huge pages the chunk is ordinary memory.
  (void)madvise(aligned, bytes, MADV_HUGEPAGE);
  return aligned;
#endif
}

// After a restart: the next mapped chunk with room for `least` bytes, carved again; false
// when none is left.
bool chunkAgain(std::size_t least) {
  while (char* chunk = chunks.again) {
    chunks.again = linkOf(chunk).next;
    if (bodyBytes(chunk) >= least) {
      chunks.unused = bodyOf(chunk);
      chunks.end = linkOf(chunk).end;
      return true;
    }
  }
  return false;
}

// A new chunk of at least `least` bytes: a mapped one again after a restart, a reserved
// stretch, or memory from the system, which starts with its link.
void newChunk(std::size_t least) {
  if (chunkAgain(least)) return;
  char* begin = nullptr;
  char* end = nullptr;
  if (PoolReserve::takeRange(0, least, begin, end)) {
    restartsStopped.store(true, std::memory_order_relaxed);  // another thread's memory
  } else {
    const bool huge = kHugePages && chunks.taken >= kHugeAfterBytes;
    const std::size_t wanted = least + kChunkLinkBytes;
    const std::size_t bytes =
        huge ? roundUp(wanted, kHugePageBytes) : std::max(kSmallChunkBytes, roundUp(wanted, 4096));
    char* const chunk = systemMemory(bytes, huge);
    fromSystem.fetch_add(bytes, std::memory_order_relaxed);
    unpoisonBytes(chunk, sizeof(ChunkLink));
    ::new (chunk) ChunkLink{nullptr, chunk + bytes};
    if (chunks.last != nullptr) {
      linkOf(chunks.last).next = chunk;
    } else {
      chunks.first = chunk;
    }
    chunks.last = chunk;
    begin = bodyOf(chunk);
    end = chunk + bytes;
  }
  chunks.unused = begin;
  chunks.end = end;
  chunks.taken += std::size_t(end - begin);
}

}  // namespace

void PoolChunks::enlist(BlockPool& pool) {
  if (!chunks.hooked) {
    static const bool keyMade = pthread_key_create(&endOfThread, &PoolChunks::handOver) == 0;
    chunks.hooked = keyMade && pthread_setspecific(endOfThread, &chunks) == 0;
    const ThreadChunks* none = nullptr;
    if (!restartingThread.compare_exchange_strong(none, &chunks, std::memory_order_relaxed))
      restartsStopped.store(true, std::memory_order_relaxed);  // a second thread's pools
  }
  if (!pool.enlisted_) {
    pool.nextPool_ = chunks.pools;
    chunks.pools = &pool;
    pool.enlisted_ = true;
  }
}

PoolChunks::Run PoolChunks::take(BlockPool& pool, std::size_t least, std::size_t most) {
  if (std::size_t(chunks.end - chunks.unused) < least) {
    pool.freeRange(chunks.unused, chunks.end);  // too short for this run: the pool keeps it
    chunks.unused = chunks.end = nullptr;
    newChunk(least);
  }
  const std::size_t bytes = std::min(most, std::size_t(chunks.end - chunks.unused));
  const Run run{chunks.unused, chunks.unused + bytes};
  chunks.unused += bytes;
  chunks.carvedSinceRestart += bytes;
  return run;
}

std::size_t PoolChunks::systemBytes() {
  return fromSystem.load(std::memory_order_relaxed);
}

std::size_t PoolChunks::untakenBytes() {
  std::size_t bytes = std::size_t(chunks.end - chunks.unused);
  for (char* chunk = chunks.again; chunk != nullptr; chunk = linkOf(chunk).next)
    bytes += bodyBytes(chunk);
  return bytes;
}

void PoolChunks::everyBlockBack() {
  if (chunks.carvedSinceRestart < kRestartAfterBytes ||
      restartsStopped.load(std::memory_order_relaxed) ||
      restartingThread.load(std::memory_order_relaxed) != &chunks) {
    return;
  }
  for (const BlockPool* pool = chunks.pools; pool != nullptr; pool = pool->nextPool_) {
    if (pool->out_ != 0) return;
  }
  for (BlockPool* pool = chunks.pools; pool != nullptr; pool = pool->nextPool_)
    pool->forgetRuns();
  for (char* chunk = chunks.first; chunk != nullptr; chunk = linkOf(chunk).next)
    poisonBytes(bodyOf(chunk), bodyBytes(chunk));
  chunks.again = chunks.first;
  chunks.unused = chunks.end = nullptr;
  chunks.carvedSinceRestart = 0;
  chunkAgain(0);
}

void PoolChunks::handOver(void*) {
  restartsStopped.store(true, std::memory_order_relaxed);
  for (BlockPool* pool = chunks.pools; pool != nullptr;) {
    BlockPool* const next = pool->nextPool_;
    pool->nextPool_ = nullptr;
    pool->enlisted_ = false;
    pool->surrender();
    pool = next;
  }
  PoolReserve::giveRange(0, chunks.unused, chunks.end);
  for (char* chunk = chunks.again; chunk != nullptr; chunk = linkOf(chunk).next)
    PoolReserve::giveRange(0, bodyOf(chunk), linkOf(chunk).end);
  chunks = ThreadChunks{};
}

}  // namespace ropebench
