#include "rope/system_memory.h"

#include <cstdlib>

namespace ropebench {

namespace {

// Zero when disarmed, so the cost of the seam is one well-predicted test beside malloc.
thread_local constinit std::size_t untilFailure = 0;

}  // namespace

void* systemAllocate(std::size_t bytes) {
  if (untilFailure != 0) [[unlikely]] {
    if (--untilFailure == 0) throw std::bad_alloc();
  }
  void* memory = std::malloc(bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void systemFree(void* bytes) noexcept {
  std::free(bytes);
}

void failSystemAllocation(std::size_t nth) {
  untilFailure = nth;
}

std::size_t systemAllocationsUntilFailure() {
  return untilFailure;
}

}  // namespace ropebench
