// A byte range of a rope as the pieces of text its leaves hold, front to back or back to
// front, read in place:
//
//   for (std::string_view piece : chunks(rope, 100, 5000)) out.append(piece);
//   for (std::string_view piece : reverseChunks(rope, 0, rope.length())) ...
//
// Starting costs one descent to the range's edge; each further piece is amortised O(1),
// since every node of the range is stepped through once. Nothing is allocated per leaf: the
// subtrees still to visit sit on a stack inside the iterator, which moves to the heap once
// only for a tree deeper than its inline room. The finger's leaf (finger.h) is read around
// its open gap, as its two pieces, and nothing is written: reading a rope on several threads
// at once is safe, as with flatten. Pieces are never empty.
//
// The pieces, the iterators and the range read the rope's nodes and stay valid exactly as
// long as the views flatten gives do (see flatten in rope.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "memory/system_memory.h"

namespace ropebench {

class Rope;
struct Node;

enum class ChunkOrder : bool { Forward, Backward };

// The subtrees a walk has still to visit, the next on top.
class PendingNodes {
 public:
  PendingNodes() = default;
  PendingNodes(const PendingNodes& other);
  PendingNodes& operator=(const PendingNodes& other);
  ~PendingNodes() = default;

  bool empty() const { return size_ == 0; }
  void push(const Node* node) {
    if (size_ == capacity_) [[unlikely]]
      grow();
    entries_[size_++] = node;
  }
  const Node* pop() { return entries_[--size_]; }

 private:
  static constexpr std::size_t kInline = 48;
  void grow();

  const Node* inline_[kInline];
  const Node** entries_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInline;
  SystemArray<const Node*> spilled_;
};

template <ChunkOrder order>
class ChunkIterator {
 public:
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  // A forward iterator in the C++20 sense; to older algorithms, whose forward iterators
  // must hand out references, an input iterator.
  using iterator_concept = std::forward_iterator_tag;
  using iterator_category = std::input_iterator_tag;

  ChunkIterator() = default;  // the end of every range

  std::string_view operator*() const { return piece_; }
  const std::string_view* operator->() const { return &piece_; }
  ChunkIterator& operator++() {
    remaining_ -= std::int64_t(piece_.size());
    if (remaining_ > 0) {
      advance();
    } else {
      piece_ = {};
    }
    return *this;
  }
  ChunkIterator operator++(int) {
    ChunkIterator before = *this;
    ++*this;
    return before;
  }
  // Iterators of one range are equal where they stand at the same piece: with the same
  // number of the range's bytes from there on.
  bool operator==(const ChunkIterator& other) const { return remaining_ == other.remaining_; }

 private:
  template <ChunkOrder>
  friend class ChunkRange;
  friend struct ChunkWalk;

  void advance();

  std::string_view piece_;
  // Bytes of the range from the start of piece_ on (forward) or up to its end (backward).
  std::int64_t remaining_ = 0;
  // The finger's leaf, if its gap is open, and the piece of it still to come once the
  // walk is in it.
  const Node* gapLeaf_ = nullptr;
  std::string_view gapFront_, gapBack_;
  std::string_view pendingPiece_;
  // A leaf made of pieces of other leaves' texts, while the walk is in it: the index of
  // its next piece in walking order, and how many are still to come.
  const Node* piecesLeaf_ = nullptr;
  std::int32_t nextPiece_ = 0;
  std::int32_t piecesLeft_ = 0;
  PendingNodes pending_;
};

template <ChunkOrder order>
class ChunkRange {
 public:
  ChunkIterator<order> begin() const { return first_; }
  ChunkIterator<order> end() const { return {}; }
  bool empty() const { return first_.remaining_ == 0; }

 private:
  friend struct ChunkWalk;
  ChunkIterator<order> first_;
};

using Chunks = ChunkRange<ChunkOrder::Forward>;
using ReverseChunks = ChunkRange<ChunkOrder::Backward>;

// The bytes [from, to) of the document as pieces, front first. The range is clamped to the
// document as insert clamps its position; `to` before `from` raises a Fail failure.
[[nodiscard]] Chunks chunks(const Rope& rope, std::int32_t from, std::int32_t to);
// The same pieces, back first.
[[nodiscard]] ReverseChunks reverseChunks(const Rope& rope, std::int32_t from, std::int32_t to);

extern template class ChunkIterator<ChunkOrder::Forward>;
extern template class ChunkIterator<ChunkOrder::Backward>;

}  // namespace ropebench
