// The one way the rope takes memory from the system: pool chunks, single blocks when the
// pools are bypassed, heap texts, the finger and the arrays of paths (and of the depth
// guard's walk) deeper than their inline room. Every such request passes
// admitSystemRequest first, so that a test can make any one of them fail and show that
// each place an insert allocates fails without losing memory or changing a rope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace ropebench {

// Raises std::bad_alloc if a test armed this request to fail (below); otherwise nothing.
// For memory taken from the system by other means than systemAllocate (a mapping).
void admitSystemRequest();

// At least `bytes` bytes from malloc, aligned for any scalar; raises std::bad_alloc when
// there are none or a test said so.
void* systemAllocate(std::size_t bytes);
void systemFree(void* bytes) noexcept;

// For tests: the nth request from now on, on this thread, raises std::bad_alloc (n counts
// from 1; 0 disarms). One failure only: the requests after it succeed again.
void failSystemRequest(std::size_t nth);
// Requests left until the armed failure, counting it; 0 when none is armed or it has come.
std::size_t systemRequestsUntilFailure();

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
