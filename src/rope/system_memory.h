// The one way the rope takes memory from the system: pool chunks, single blocks when the
// pools are bypassed, heap texts, the finger and the arrays of paths deeper than their
// inline room. Keeping it to one function lets a test make any one of these requests
// fail, so that every place an insert allocates is shown to fail without losing memory
// or changing a rope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace ropebench {

// At least `bytes` bytes, aligned for any scalar; raises std::bad_alloc when the system has
// none (or a test said so, below).
void* systemAllocate(std::size_t bytes);
void systemFree(void* bytes) noexcept;

// For tests: the nth systemAllocate from now on, on this thread, raises std::bad_alloc
// (n counts from 1; 0 disarms). One failure only: the calls after it succeed again.
void failSystemAllocation(std::size_t nth);
// Calls left until the armed failure, counting it; 0 when none is armed or it has happened.
std::size_t systemAllocationsUntilFailure();

struct SystemFree {
  void operator()(void* bytes) const noexcept { systemFree(bytes); }
};
// An array of plain values (pointers, integers) from systemAllocate, left uninitialised.
template <class T>
using SystemArray = std::unique_ptr<T[], SystemFree>;
template <class T>
SystemArray<T> makeSystemArray(std::size_t count) {
  static_assert(std::is_trivial_v<T>);
  if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  return SystemArray<T>(static_cast<T*>(systemAllocate(count * sizeof(T))));
}

}  // namespace ropebench
