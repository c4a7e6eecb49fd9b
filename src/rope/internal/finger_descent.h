// The descent of an edit that may end in the finger: it only looks, records the way and
// lists the left turns straight into the finger, so that an edit the leaf takes without
// changing shape then needs no second pass. Inline, so that its state stays in the
// caller's registers while the loop runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rope/internal/finger.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/node.h"
#include "rope/internal/path_stack.h"

namespace ropebench {

// The descent writes the left turns straight into the finger's array for as long as the
// path fits the path stack's own room, and grows both together only past it.
static_assert(PathStack::kInline <= Finger::kInline,
              "the finger's inline turns must hold a path the path stack holds inline");

struct FingerDescent {
  Node* node;  // where the descent ended: a leaf, or not a finished node
  std::size_t depth;
  std::int32_t p;      // the position within that node
  std::int32_t start;  // the node's first position in the document
  std::uint32_t leftTurns;
  bool rightTurn;
  bool unshared;  // every node on the way, and the last, is this rope's alone
};

// The finger must be forgotten first, so that it never names a leaf with another
// leaf's turns.
[[gnu::always_inline]] inline FingerDescent descendForFinger(Finger& f, PathStack& path, Node* root,
                                                             std::int32_t position) {
  Node** levels = path.entries();
  Branch** turns = f.turnedLeft;
  std::size_t depth = 0, capacity = path.capacity();
  std::uint32_t leftTurns = 0;
  Node* node = root;
  std::uint32_t headers = node->header;  // any shared node sets a bit above kOneRef
  std::int32_t p = position;
  std::int32_t start = 0;
  bool rightTurn = false;
  for (bool descending = true; descending;) {
    if (depth == capacity) [[unlikely]] {
      levels = path.grow(depth);
      capacity = path.capacity();
      f.reserve(capacity, leftTurns);
      turns = f.turnedLeft;
    }
    switch (node->kind()) {
      case NodeKind::Branch: {
        Branch* b = asBranch(node);
        const std::int32_t k = b->leftLength;
        const bool left = p < k;
        levels[depth++] = tagged(b, left);
        turns[leftTurns] = b;  // kept only where the way turned left
        leftTurns += left ? 1 : 0;
        if (left) {
          node = b->left;
        } else {
          p -= k;  // p >= leftLength >= 0: stays in range
          start += k;
          rightTurn = true;
          node = b->right;
        }
        headers |= node->header;
        break;
      }
      case NodeKind::Unary:
        levels[depth++] = node;
        node = asUnary(node)->child;
        headers |= node->header;
        break;
      default:
        descending = false;  // a leaf, or not a finished node: the general path reports it
        break;
    }
  }
  return {node, depth, p, start, leftTurns, rightTurn, headers < 2 * Node::kOneRef};
}

// The sibling-merge test for the leaf at the end of the path, were it `length` bytes
// long: whether the other side of the Branch right above it is a leaf the two fit into.
// An edit that makes it true changes the shape; insert and erase both ask it.
inline bool mergesWithSibling(std::int32_t length, Node* const* levels, std::size_t depth) {
  if (depth == 0 || untagged(levels[depth - 1])->kind() != NodeKind::Branch) return false;
  const Branch* parent = asBranch(untagged(levels[depth - 1]));
  const Node* sibling = turnedLeft(levels[depth - 1]) ? parent->right : parent->left;
  return sibling->kind() == NodeKind::Leaf && length + asLeaf(sibling)->length <= MaxLeafLength;
}

// Whether the finger's leaf keeps its shape at `rest` bytes after an erase: at least one
// byte, too long to merge with a sibling leaf. Else the erase goes to the general erase.
inline bool erasedKeepsShape(const Finger& f, std::int32_t rest) {
  return rest >= 1 && !mergesWithSibling(rest, &f.parent, f.parent != nullptr ? 1 : 0);
}

}  // namespace ropebench
