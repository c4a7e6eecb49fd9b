// A pooled block that nobody holds keeps one word: the link to the next free block of its
// size.
//
// Under AddressSanitizer (pools on) a free block, and every byte of a chunk not handed out
// yet, is poisoned, so a read or write through a pointer to a freed node or text is
// reported where it happens. The link word is then the block's last word and stays open:
// the leak checker follows no pointer kept in poisoned memory, so only open links keep
// free blocks (and the chunks around them) reachable to it; and the first word, a node's
// header, is what a use after free reads first. Other builds keep the link in the first
// word.
#pragma once

#include <cstddef>
#include <new>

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

inline void poisonBytes([[maybe_unused]] void* bytes, [[maybe_unused]] std::size_t size) {
#if ROPEBENCH_POOL_POISON
  ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
}
inline void unpoisonBytes([[maybe_unused]] void* bytes, [[maybe_unused]] std::size_t size) {
#if ROPEBENCH_POOL_POISON
  ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#endif
}

struct FreeLink {
  char* next;  // the next free block, or null
};

// Where a free block of this size keeps its link, as an offset into the block.
constexpr std::size_t linkOffset([[maybe_unused]] std::size_t blockSize) {
#if ROPEBENCH_POOL_POISON
  return blockSize - sizeof(FreeLink);
#else
  return 0;
#endif
}

inline char* nextFree(const char* block, std::size_t blockSize) {
  return std::launder(reinterpret_cast<const FreeLink*>(block + linkOffset(blockSize)))->next;
}
// Makes `block`, whose bytes nobody uses any more, a free block linked to `next`, and
// poisons all of it but the link.
inline void makeFree(char* block, std::size_t blockSize, char* next) {
  ::new (block + linkOffset(blockSize)) FreeLink{next};
  poisonBytes(block, linkOffset(blockSize));
}
inline void relink(char* block, std::size_t blockSize, char* next) {
  std::launder(reinterpret_cast<FreeLink*>(block + linkOffset(blockSize)))->next = next;
}

// A chain of free blocks of one size, with its last block so that chains join at once.
struct FreeChain {
  char* head = nullptr;
  char* tail = nullptr;
  std::size_t count = 0;
};

}  // namespace ropebench
