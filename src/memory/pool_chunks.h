// Where the pools of one thread get their runs: the thread's chunks, which every pool of
// the thread shares, so that sixteen text sizes and two node sizes fill the same pages.
// The first chunks are small and come as ordinary pages, touched only as they are used.
// Once a thread has taken a few MiB its chunks are whole, aligned 2 MiB ranges marked for
// transparent huge pages: building a large history in fresh memory then costs one page
// fault per 2 MiB instead of one per 4 KiB, which on these machines is most of the time
// of writing to fresh memory. A range that is shorter or not aligned never gets a huge
// page.
//
// Chunks are never given back to the system. When a thread ends, its pools and the rest
// of its current chunk go to the process-wide reserve (pool_reserve.h); a thread whose
// chunk runs out takes a reserved stretch before it asks the system.
//
// Each chunk a thread maps starts with a link to the next, so that once its pools have
// every block back the thread can carve its chunks again from the front, in the order it
// first took them. That is only sound while one thread alone has used the pools: a block
// freed on another thread joins that thread's pool, and this thread could then count it
// as back while it is still held. The first pool of a second thread, and the end of any
// thread, stop the restarts for the rest of the process.
#pragma once

#include <cstddef>

namespace ropebench {

class BlockPool;

class PoolChunks {
 public:
  struct Run {
    char* begin;
    char* end;
  };
  // From now on `pool` is handed over when this thread ends. Cheap once done.
  static void enlist(BlockPool& pool);
  // Between `least` and `most` bytes of this thread's chunks for an enlisted pool. What is
  // left of a chunk too short for `least` joins the pool's free blocks. Throws
  // std::bad_alloc when the system has no memory.
  static Run take(BlockPool& pool, std::size_t least, std::size_t most);

  // Bytes every thread's pools have taken from the system, ended threads' included.
  static std::size_t systemBytes();
  // Bytes of this thread's chunks that no pool has taken yet: the rest of the current
  // one, and those a restart has not reached again.
  static std::size_t untakenBytes();

  // A pool of this thread has every block it handed out back. When all of them have,
  // this thread is the only one that has used the pools, and they have carved at least a
  // small chunk's worth since the last restart, every pool forgets its free blocks and
  // runs and the chunks are carved again from the first.
  static void everyBlockBack();

 private:
  // At the end of a thread (a thread-specific value's destructor, run after the
  // thread's own thread_local objects are gone): its pools and its chunk's rest go to
  // the reserve.
  static void handOver(void* thread);
};

}  // namespace ropebench
