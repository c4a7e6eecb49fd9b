// The join of two trees (join.h): a descent down the taller tree's facing spine to the
// height of the shorter one, and the growing rules on the way back up.
#include "rope/internal/join.h"

#include <utility>

#include "rope/internal/depth_guard.h"
#include "rope/internal/edit_at.h"
#include "rope/internal/edit_result.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rebalance.h"
#include "rope/internal/rope_access.h"
#include "rope/internal/rules.h"

namespace ropebench {

namespace {

// J1: two leaves that fit one.
bool fitOneLeaf(const Node* a, const Node* b) {
  return a->kind() == NodeKind::Leaf && b->kind() == NodeKind::Leaf &&
         asLeaf(a)->length + asLeaf(b)->length <= MaxLeafLength;
}

// Where the descent ends: two leaves merged, or the pair of the two sides, which the level
// above takes as it takes a LeafPair (U1, GL1, GR1).
EditResult meet(NodeRef first, NodeRef second) {
  if (fitOneLeaf(first.get(), second.get())) {
    countRule(Rule::J1);
    return EditResult::node(Mode::SameShape, mergeLeaves(std::move(first), std::move(second)));
  }
  return EditResult::leafPair(std::move(first), std::move(second));
}

// J3: `right` attached `steps` levels down the right spine of `left`. A spine that reaches
// its leaf sooner (a tree the sibling-merge rule has made uneven) pairs there.
EditResult attachDownRight(NodeRef left, std::int32_t steps, NodeRef right) {
  switch (left->kind()) {
    case NodeKind::Leaf:
      return meet(std::move(left), std::move(right));
    case NodeKind::Unary: {
      if (steps == 0) return meet(std::move(left), std::move(right));
      EditResult below = attachDownRight(takeChild(std::move(left)), steps - 1, std::move(right));
      if (below.mode == Mode::SameShape) {
        return EditResult::node(Mode::SameShape, makeUnary(std::move(below.parts[0])));
      }
      growUnary(below);
      return below;
    }
    case NodeKind::Branch: {
      if (steps == 0) return meet(std::move(left), std::move(right));
      const std::int32_t k = asBranch(left.get())->leftLength;
      auto [l, r] = takeChildren(std::move(left));
      EditResult below = attachDownRight(std::move(r), steps - 1, std::move(right));
      if (below.mode == Mode::SameShape) {
        return EditResult::node(Mode::SameShape,
                                makeBranchWithLength(k, std::move(l), std::move(below.parts[0])));
      }
      growRight(std::move(l), below, k);
      return below;
    }
    default:
      raiseAuxConstructor();
  }
}

// J4, the mirror image: `left`, of `leftLength` bytes, attached `steps` levels down the
// left spine of `right`; every leftLength on the way grows by leftLength.
EditResult attachDownLeft(NodeRef left, std::int32_t leftLength, std::int32_t steps,
                          NodeRef right) {
  switch (right->kind()) {
    case NodeKind::Leaf:
      return meet(std::move(left), std::move(right));
    case NodeKind::Unary: {
      if (steps == 0) return meet(std::move(left), std::move(right));
      EditResult below =
          attachDownLeft(std::move(left), leftLength, steps - 1, takeChild(std::move(right)));
      if (below.mode == Mode::SameShape) {
        return EditResult::node(Mode::SameShape, makeUnary(std::move(below.parts[0])));
      }
      growUnary(below);
      return below;
    }
    case NodeKind::Branch: {
      if (steps == 0) return meet(std::move(left), std::move(right));
      const std::int32_t k = asBranch(right.get())->leftLength + leftLength;
      auto [l, r] = takeChildren(std::move(right));
      EditResult below = attachDownLeft(std::move(left), leftLength, steps - 1, std::move(l));
      if (below.mode == Mode::SameShape) {
        return EditResult::node(Mode::SameShape,
                                makeBranchWithLength(k, std::move(below.parts[0]), std::move(r)));
      }
      growLeft(below, std::move(r), k);
      return below;
    }
    default:
      raiseAuxConstructor();
  }
}

std::int32_t spineHeight(const Node* node, bool right) {
  std::int32_t height = 0;
  for (;; ++height) {
    switch (node->kind()) {
      case NodeKind::Leaf:
        return height;
      case NodeKind::Unary:
        node = asUnary(node)->child;
        break;
      case NodeKind::Branch:
        node = right ? asBranch(node)->right : asBranch(node)->left;
        break;
      default:
        raiseAuxConstructor();
    }
  }
}

}  // namespace

std::int32_t rightSpineHeight(const Node* node) {
  return spineHeight(node, true);
}
std::int32_t leftSpineHeight(const Node* node) {
  return spineHeight(node, false);
}

Part join(Part left, Part right) {
  if (right.length == 0) return left;
  if (left.length == 0) return right;
  const std::int32_t length = left.length + right.length;
  const bool leftTaller = left.height >= right.height;
  countRule(left.height == right.height ? Rule::J2 : leftTaller ? Rule::J3 : Rule::J4);
  EditResult top = leftTaller ? attachDownRight(std::move(left.node), left.height - right.height,
                                                std::move(right.node))
                              : attachDownLeft(std::move(left.node), left.length,
                                               right.height - left.height, std::move(right.node));
  std::int32_t height = leftTaller ? left.height : right.height;
  if (top.isNode()) return {std::move(top.parts[0]), length, height};
  // A pair or a Triple at the top gains the tree a level, as finishRoot gives an insert.
  // A pair's first part is the whole left side, whose length is known.
  if (top.kind == NodeKind::LeafPair) {
    return {makeBranchWithLength(left.length, std::move(top.parts[0]), std::move(top.parts[1])),
            length, height + 1};
  }
  return {finishRoot(std::move(top)), length, height + 1};
}

Rope finishedRope(Part part, std::int32_t seam, bool spinesMeasured) {
  if (part.length == 0) return emptyRope();
  NodeRef root = std::move(part.node);
  while (root->kind() == NodeKind::Unary)
    root = takeChild(std::move(root));
  const bool surelyShallow = spinesMeasured && part.height + 1 <= depthBound(part.length);
  if (!surelyShallow && tooDeep(root.get(), part.length, seam)) {
    countRule(Rule::DepthGuard);
    root = balancedTree(root.get());
  }
  return ropeFromRoot(std::move(root), part.length);
}

}  // namespace ropebench
