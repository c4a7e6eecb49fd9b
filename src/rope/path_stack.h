// The levels visited by one descent, root first: each a Unary or Branch, with the side
// the descent took. An entry is the node's address with the side in its low bit (nodes
// are at least 8-byte aligned), so recording a level costs one store. Nodes only this
// descent can see form a prefix of the path (sharing one node shares all below it), so
// one count says which levels are unique.
//
// Ropes built by the balancing rules stay shallow (29 levels for the largest trace), so
// the stack lives in the caller's frame and only spills to the heap for a deep rope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rope/node.h"

namespace ropebench {

class PathStack {
 public:
  PathStack() = default;
  PathStack(const PathStack&) = delete;
  PathStack& operator=(const PathStack&) = delete;

  void push(Node* node, bool wentLeft, bool unique) {
    if (size_ == capacity_) grow(size_);
    entries_[size_++] = tag(node, wentLeft);
    uniqueLevels_ += unique;
  }

  // For a descent that keeps the count in a local of its own while it runs: the storage,
  // how much it holds, room for more (which copies the first `used` entries), and the
  // final counts.
  Node** entries() { return entries_; }
  std::size_t capacity() const { return capacity_; }
  Node** grow(std::size_t used) {
    auto larger = std::make_unique<Node*[]>(capacity_ * 2);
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
  static Node* tag(Node* node, bool wentLeft) {
    return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(node) |
                                   std::uintptr_t(wentLeft));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Node* node(std::size_t i) const { return reinterpret_cast<Node*>(bits(i) & ~std::uintptr_t(1)); }
  bool wentLeft(std::size_t i) const { return bits(i) & 1; }
  // Only this descent can see the node: it may be changed in place.
  bool unique(std::size_t i) const { return i < uniqueLevels_; }

 private:
  std::uintptr_t bits(std::size_t i) const { return reinterpret_cast<std::uintptr_t>(entries_[i]); }

  static constexpr std::size_t kInline = 64;
  // Entries are stored as pointers, never as integers: a store of a pointer cannot alias
  // the counts below, so they can live in registers while the descent runs.
  Node* inline_[kInline];
  Node** entries_ = inline_;
  std::size_t size_ = 0;
  std::size_t uniqueLevels_ = 0;
  std::size_t capacity_ = kInline;
  std::unique_ptr<Node*[]> spilled_;
};

}  // namespace ropebench
