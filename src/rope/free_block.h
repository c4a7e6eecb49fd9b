// A pooled block that nobody holds: its first word links the next free block of its size.
//
// Under AddressSanitizer (pools on) a free block, and every byte of a chunk not handed out
// yet, is poisoned, so a read or write through a pointer to a freed node or text is
// reported where it happens. The pool's own code opens the link word only for the moment
// it reads or writes it.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROPEBENCH_POOL_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ROPEBENCH_POOL_POISON)
#define ROPEBENCH_POOL_POISON 1
#endif
#if ROPEBENCH_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace ropebench {

inline void poisonBytes([[maybe_unused]] const void* bytes, [[maybe_unused]] std::size_t size) {
#if ROPEBENCH_POOL_POISON
  ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
}
inline void unpoisonBytes([[maybe_unused]] const void* bytes, [[maybe_unused]] std::size_t size) {
#if ROPEBENCH_POOL_POISON
  ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#endif
}

struct FreeBlock {
  FreeBlock* next;
};

inline FreeBlock* nextFree(const FreeBlock* block) {
  unpoisonBytes(block, sizeof(FreeBlock));
  FreeBlock* next = block->next;
  poisonBytes(block, sizeof(FreeBlock));
  return next;
}
inline void linkFree(FreeBlock* block, FreeBlock* next) {
  unpoisonBytes(block, sizeof(FreeBlock));
  block->next = next;
  poisonBytes(block, sizeof(FreeBlock));
}

// A chain of free blocks of one size, with its last block so that chains join at once.
struct FreeChain {
  FreeBlock* head = nullptr;
  FreeBlock* tail = nullptr;
  std::size_t count = 0;
};

}  // namespace ropebench
