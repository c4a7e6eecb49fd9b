// Copying a shared path around a new leaf, and the look-only descent that finds it.
#include "rope/internal/path_copy.h"

#include <new>
#include <utility>

#include "memory/memory.h"
#include "rope/internal/checked.h"
#include "rope/internal/nodes.h"
#include "rope/internal/summary_cache.h"

namespace ropebench {

namespace {

// A copy built from the leaf up met a sibling whose count cannot take one more: the
// levels built so far go, so the rope and every count stay as they were.
[[gnu::cold, gnu::noinline, noreturn]] void abandonCopy(Node* built) {
  drop(built);
  raiseOverflow();
}

}  // namespace

void reservePathCopy(std::size_t levels) {
  reserveNodes(levels, levels + 2);  // and the new leaf's node and its new chunk's
}

void copyPathAround(NodeRef& root, Node* const* levels, std::size_t depth, std::size_t firstShared,
                    Node* top, std::int32_t m) {
  for (Node* const* entry = levels + depth; entry != levels + firstShared;) {
    Node* const e = *--entry;
    Node* const old = untagged(e);
    if (old->kind() == NodeKind::Unary) {
      top = new (takeReservedSmallNode()) Unary{{newHeader(NodeKind::Unary)}, top};
      continue;
    }
    const Branch* b = asBranch(old);
    const bool left = turnedLeft(e);
    Node* const sibling = left ? b->right : b->left;
    // The sibling gains the copy's reference. At the top of its count it is the empty
    // leaf, which is never counted, or a node that cannot take one more.
    const std::uint32_t count = sibling->header;
    if (count >= Node::kSaturated) [[unlikely]] {
      if (count < Node::kImmortal) abandonCopy(top);
    } else {
      sibling->header = count + Node::kOneRef;
    }
    top = new (takeReservedBranchNode()) Branch{{newHeader(NodeKind::Branch)},
                                                b->leftLength + (left ? m : 0),
                                                left ? top : sibling,
                                                left ? sibling : top};
  }

  Node* const built = top;
  if (firstShared == 0) {
    root = NodeRef::adopt(built);  // drops this rope's reference to the old root
    return;
  }
  forgetSummariesOnPath(levels, firstShared, nullptr);  // written where they lie
  for (std::size_t i = 0; i < firstShared; ++i) {
    if (turnedLeft(levels[i])) asBranch(untagged(levels[i]))->leftLength += m;
  }
  Node* parent = untagged(levels[firstShared - 1]);
  Node*& slot = parent->kind() == NodeKind::Unary     ? asUnary(parent)->child
                : turnedLeft(levels[firstShared - 1]) ? asBranch(parent)->left
                                                      : asBranch(parent)->right;
  drop(std::exchange(slot, built));  // the unique parent's reference to the old node
}

[[gnu::noinline]] Way recordWay(PathStack& path, Node* node, std::int32_t p) {
  Node** levels = path.entries();
  std::size_t depth = 0, capacity = path.capacity();
  std::uint32_t header = node->header;
  std::uint32_t below = 0;
  for (;;) {
    const NodeKind kind = NodeKind(header & 7u);
    if (kind == NodeKind::Branch) {
      Branch* b = asBranch(node);
      const std::int32_t k = b->leftLength;
      const bool left = p < k;
      levels[depth++] = tagged(b, left);
      node = left ? b->left : b->right;
      p = left ? p : p - k;  // p >= leftLength >= 0: stays in range
    } else if (kind == NodeKind::Unary) {
      levels[depth++] = node;
      node = asUnary(node)->child;
    } else {
      return {node, depth, p, below};
    }
    header = node->header;
    below |= header;
    if (depth == capacity) [[unlikely]] {
      levels = path.grow(depth);
      capacity = path.capacity();
    }
  }
}

}  // namespace ropebench
