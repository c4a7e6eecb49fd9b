// The levels visited by one descent, root first: each a Unary or Branch, with the side
// the descent took. Nodes only this descent can see form a prefix of the path (sharing
// one node shares all below it), so one count says which levels are unique.
//
// Ropes built by the balancing rules stay shallow (29 levels for the largest trace), so
// the stack lives in the caller's frame and only spills to the heap for a deep rope. The
// descent keeps its count in a local while it runs and hands it over at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory/system_memory.h"
#include "rope/internal/node.h"

namespace ropebench {

// A path entry: the node's address with the side taken in its low bit (nodes are at
// least 8-byte aligned), so recording a level costs one store. Entries are pointers, not
// integers, so that storing one cannot alias a count the descent keeps in a register.
static_assert(alignof(Leaf) >= 2 && alignof(Unary) >= 2 && alignof(Branch) >= 2,
              "a path entry keeps the side taken in the low bit of a node's address");
inline Node* tagged(Node* node, bool wentLeft) {
  return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(node) | std::uintptr_t(wentLeft));
}
inline Node* untagged(Node* entry) {
  return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(entry) & ~std::uintptr_t(1));
}
inline bool turnedLeft(Node* entry) {
  return reinterpret_cast<std::uintptr_t>(entry) & 1;
}

class PathStack {
 public:
  // Levels the stack holds in its own room before it spills to the heap.
  static constexpr std::size_t kInline = 64;

  PathStack() = default;
  PathStack(const PathStack&) = delete;
  PathStack& operator=(const PathStack&) = delete;

  Node** entries() { return entries_; }
  std::size_t capacity() const { return capacity_; }
  // Doubles the room, keeping the first `used` entries; returns the new storage. Out of
  // line, so that the descents around it keep their state in registers.
  [[gnu::noinline]] Node** grow(std::size_t used) {
    auto larger = makeSystemArray<Node*>(capacity_ * 2);
    for (std::size_t i = 0; i < used; ++i)
      larger[i] = entries_[i];
    spilled_ = std::move(larger);
    entries_ = spilled_.get();
    capacity_ *= 2;
    return entries_;
  }
  void setLevels(std::size_t size, std::size_t uniqueLevels) {
    size_ = size;
    uniqueLevels_ = uniqueLevels;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Node* node(std::size_t i) const { return untagged(entries_[i]); }
  bool wentLeft(std::size_t i) const { return turnedLeft(entries_[i]); }
  // Only this descent can see the node: it may be changed in place.
  bool unique(std::size_t i) const { return i < uniqueLevels_; }

 private:
  Node* inline_[kInline];
  Node** entries_ = inline_;
  std::size_t size_ = 0;
  std::size_t uniqueLevels_ = 0;
  std::size_t capacity_ = kInline;
  SystemArray<Node*> spilled_;
};

}  // namespace ropebench
