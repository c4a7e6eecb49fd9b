// Reading a rope's nodes while its finger may keep them in a state of its own (finger.h),
// without writing anything: the finger's leaf is read from the finger, around its gap, and
// the Branches where the finger's way turned left have their leftLength read with the bytes
// the finger has added or taken since the nodes were last exact.
#pragma once

#include <cstdint>
#include <string_view>

#include "rope/internal/gap_buffer.h"
#include "rope/internal/node.h"

namespace ropebench {

class FingerReading {
 public:
  explicit FingerReading(const Finger* f) {
    if (f == nullptr || f->leaf == nullptr) return;
    leaf_ = f->leaf;
    pieces_ = piecesAtFinger(*f);
    grown_ = f->length - f->leaf->length;
    turns_ = f->turnedLeft;
    turnsLeft_ = f->leftTurns;
  }

  // The finger's leaf, or nullptr when every node is exact.
  const Leaf* leaf() const { return leaf_; }

  // The leftLength of a Branch met on a descent from the root. The finger's left turns lie
  // on its way, root first, and are unshared, so a descent reaches them in that order or
  // leaves the way and meets none again.
  std::int32_t leftLength(const Branch* b) {
    if (turnsLeft_ > 0 && b == *turns_) {
      ++turns_;
      --turnsLeft_;
      return b->leftLength + grown_;
    }
    return b->leftLength;
  }

  // A leaf's text: two pieces for the finger's leaf (the back one empty when its gap is
  // closed), else one.
  LeafPieces pieces(const Leaf* leaf) const {
    if (leaf == leaf_) return pieces_;
    return {leaf->text(), {}};
  }

 private:
  const Leaf* leaf_ = nullptr;
  LeafPieces pieces_;
  std::int32_t grown_ = 0;
  Branch* const* turns_ = nullptr;
  std::uint32_t turnsLeft_ = 0;
};

}  // namespace ropebench
