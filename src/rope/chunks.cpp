// The chunk ranges: one descent to the range's edge, then a walk over the leaves beyond it
// with the subtrees still to visit on a stack.
#include "rope/chunks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "io/failure.h"
#include "rope/internal/byte_range.h"
#include "rope/internal/finger_reading.h"
#include "rope/internal/nodes.h"
#include "rope/internal/piece_text.h"
#include "rope/internal/rope_nodes.h"

namespace ropebench {

PendingNodes::PendingNodes(const PendingNodes& other) {
  *this = other;
}

PendingNodes& PendingNodes::operator=(const PendingNodes& other) {
  if (this == &other) return *this;
  if (other.size_ > capacity_) {
    spilled_ = makeSystemArray<const Node*>(other.capacity_);
    entries_ = spilled_.get();
    capacity_ = other.capacity_;
  }
  std::copy(other.entries_, other.entries_ + other.size_, entries_);
  size_ = other.size_;
  return *this;
}

void PendingNodes::grow() {
  auto larger = makeSystemArray<const Node*>(capacity_ * 2);
  std::copy(entries_, entries_ + size_, larger.get());
  spilled_ = std::move(larger);
  entries_ = spilled_.get();
  capacity_ *= 2;
}

void refuseBackwardRange(const char* call, std::int32_t from, std::int32_t to) {
  raise(Failure::fail(std::string(call) + ": range ends at " + std::to_string(to) +
                      " before it starts at " + std::to_string(from)));
}

// Where the walk turns, for either order: `Forward` goes to the left edge of each subtree
// and keeps the right sides for later, `Backward` the mirror image.
struct ChunkWalk {
  template <ChunkOrder order>
  static bool forward() {
    return order == ChunkOrder::Forward;
  }

  // The pieces of a leaf in walking order: the first, and the one that follows it.
  template <ChunkOrder order>
  static void enterLeaf(ChunkIterator<order>& it, const Leaf* leaf) {
    if (holdsPieces(leaf)) {
      const std::int32_t count = pieceCount(leaf);
      enterPieces(it, leaf, forward<order>() ? 0 : count - 1, count - 1);
      return;
    }
    if (leaf != it.gapLeaf_) {
      it.piece_ = leaf->text();
      return;
    }
    it.piece_ = forward<order>() ? it.gapFront_ : it.gapBack_;
    it.pendingPiece_ = forward<order>() ? it.gapBack_ : it.gapFront_;
  }

  // The walk stands in piece `at` of a leaf of pieces, `left` more to come.
  template <ChunkOrder order>
  static void enterPieces(ChunkIterator<order>& it, const Leaf* leaf, std::int32_t at,
                          std::int32_t left) {
    it.piece_ = piecesOf(leaf)[at].text();
    it.piecesLeaf_ = leaf;
    it.nextPiece_ = forward<order>() ? at + 1 : at - 1;
    it.piecesLeft_ = left;
  }

  // Keeps the piece within the range's bytes still to come.
  template <ChunkOrder order>
  static void trim(ChunkIterator<order>& it) {
    const std::size_t left = std::size_t(it.remaining_);
    if (it.piece_.size() <= left) return;
    it.piece_ =
        forward<order>() ? it.piece_.substr(0, left) : it.piece_.substr(it.piece_.size() - left);
  }

  template <ChunkOrder order>
  static void advance(ChunkIterator<order>& it) {
    for (;;) {
      if (!it.pendingPiece_.empty()) {
        it.piece_ = it.pendingPiece_;
        it.pendingPiece_ = {};
      } else if (it.piecesLeft_ > 0) {
        it.piece_ = piecesOf(asLeaf(it.piecesLeaf_))[it.nextPiece_].text();
        it.nextPiece_ += forward<order>() ? 1 : -1;
        --it.piecesLeft_;
      } else {
        if (it.pending_.empty()) [[unlikely]] {  // cannot happen in a well-formed rope
          it.piece_ = {};
          it.remaining_ = 0;
          return;
        }
        const Node* node = it.pending_.pop();
        for (;;) {
          const NodeKind kind = node->kind();
          if (kind == NodeKind::Branch) {
            const Branch* b = asBranch(node);
            it.pending_.push(forward<order>() ? b->right : b->left);
            node = forward<order>() ? b->left : b->right;
          } else if (kind == NodeKind::Unary) {
            node = asUnary(node)->child;
          } else if (kind == NodeKind::Leaf) {
            break;
          } else {
            raiseAuxConstructor();
          }
        }
        enterLeaf(it, asLeaf(node));
      }
      if (!it.piece_.empty()) break;
    }
    trim(it);
  }

  // The range's first piece, after one descent to the byte at its edge.
  template <ChunkOrder order>
  static ChunkRange<order> start(const Rope& rope, std::int32_t from, std::int32_t to,
                                 const char* call) {
    const ByteRange range = clampRange(call, from, to, rope.length());
    ChunkRange<order> result;
    ChunkIterator<order>& it = result.first_;
    if (range.length() == 0) return result;
    FingerReading reading(RopeNodes::finger(rope));
    if (reading.leaf() != nullptr) {
      const LeafPieces gap = reading.pieces(reading.leaf());
      it.gapLeaf_ = reading.leaf();
      it.gapFront_ = gap.front;
      it.gapBack_ = gap.back;
    }
    it.remaining_ = range.length();
    // The byte the walk starts from: the first of the range, or its last going backward.
    std::int32_t p = forward<order>() ? range.from : range.to - 1;
    const Node* node = RopeNodes::root(rope);
    for (;;) {
      const NodeKind kind = node->kind();
      if (kind == NodeKind::Branch) {
        const Branch* b = asBranch(node);
        const std::int32_t k = reading.leftLength(b);
        const bool left = p < k;
        if (left && forward<order>()) it.pending_.push(b->right);
        if (!left && !forward<order>()) it.pending_.push(b->left);
        if (!left) p -= k;
        node = left ? b->left : b->right;
      } else if (kind == NodeKind::Unary) {
        node = asUnary(node)->child;
      } else if (kind == NodeKind::Leaf) {
        break;
      } else {
        raiseAuxConstructor();
      }
    }
    if (const Leaf* leaf = asLeaf(node); holdsPieces(leaf)) {
      const Piece* pieces = piecesOf(leaf);
      const std::int32_t count = pieceCount(leaf);
      std::int32_t i = 0;
      for (; p >= pieces[i].length; ++i)
        p -= pieces[i].length;
      if (forward<order>()) {
        enterPieces(it, leaf, i, count - 1 - i);
        it.piece_ = it.piece_.substr(std::size_t(p));
      } else {
        enterPieces(it, leaf, i, i);
        it.piece_ = it.piece_.substr(0, std::size_t(p) + 1);
      }
      trim(it);
      return result;
    }
    const LeafPieces pieces = reading.pieces(asLeaf(node));
    const std::size_t at = std::size_t(p);
    const std::size_t front = pieces.front.size();
    if (forward<order>()) {
      it.piece_ = at < front ? pieces.front.substr(at) : pieces.back.substr(at - front);
      if (at < front) it.pendingPiece_ = pieces.back;
    } else {
      it.piece_ =
          at < front ? pieces.front.substr(0, at + 1) : pieces.back.substr(0, at + 1 - front);
      if (at >= front) it.pendingPiece_ = pieces.front;
    }
    trim(it);
    return result;
  }
};

template <ChunkOrder order>
void ChunkIterator<order>::advance() {
  ChunkWalk::advance(*this);
}

template class ChunkIterator<ChunkOrder::Forward>;
template class ChunkIterator<ChunkOrder::Backward>;

Chunks chunks(const Rope& rope, std::int32_t from, std::int32_t to) {
  return ChunkWalk::start<ChunkOrder::Forward>(rope, from, to, "chunks");
}

ReverseChunks reverseChunks(const Rope& rope, std::int32_t from, std::int32_t to) {
  return ChunkWalk::start<ChunkOrder::Backward>(rope, from, to, "reverseChunks");
}

}  // namespace ropebench
