// The system-memory seam (system_memory.h): malloc and free behind a test's armed failure.
#include "memory/system_memory.h"

#include <cstdlib>

namespace ropebench {

namespace {

// Zero when disarmed, so the seam costs one well-predicted test beside the system call.
thread_local constinit std::size_t untilFailure = 0;

}  // namespace

void admitSystemRequest() {
  if (untilFailure != 0) [[unlikely]] {
    if (--untilFailure == 0) throw std::bad_alloc();
  }
}

void* systemAllocate(std::size_t bytes) {
  admitSystemRequest();
  void* memory = std::malloc(bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void systemFree(void* bytes) noexcept {
  std::free(bytes);
}

void failSystemRequest(std::size_t nth) {
  untilFailure = nth;
}

std::size_t systemRequestsUntilFailure() {
  return untilFailure;
}

}  // namespace ropebench
