// A read-only look at a rope's nodes, for the tools that measure shapes (depths, leaf
// counts, what a version shares) and for tests: the one place outside the rope that sees
// Leaf, Unary and Branch (internal/node.h). Everything here reads; nothing may write a
// node. The rope is sealed first (Rope::root()), so every node is exact while it is looked
// at; see rope.h for what that means for threads.
#pragma once

#include <string_view>
#include <type_traits>

#include "rope/internal/node.h"
#include "rope/internal/nodes.h"
#include "rope/internal/piece_text.h"
#include "rope/rope.h"

namespace ropebench {

namespace node_view_detail {

template <class Visit>
void walk(const Node* node, int depth, Visit& visit) {
  if constexpr (std::is_same_v<decltype(visit(*node, depth)), bool>) {
    if (!visit(*node, depth)) return;
  } else {
    visit(*node, depth);
  }
  switch (node->kind()) {
    case NodeKind::Leaf:
      return;
    case NodeKind::Unary:
      walk(asUnary(node)->child, depth + 1, visit);
      return;
    case NodeKind::Branch:
      walk(asBranch(node)->left, depth + 1, visit);
      walk(asBranch(node)->right, depth + 1, visit);
      return;
    default:
      raiseAuxConstructor();
  }
}

}  // namespace node_view_detail

// Calls visit(node, depth) for every node under `root` in document order, a node before
// its children and a Branch's left side before its right, the root at depth 0. When visit
// returns bool, false skips the node's children. A node of an intermediate kind (a corrupt
// rope) raises AuxConstructor after it has been visited. Recursion is as deep as the tree.
template <class Visit>
void forEachNode(const Node* root, Visit&& visit) {
  node_view_detail::walk(root, 0, visit);
}
template <class Visit>
void forEachNode(const Rope& rope, Visit&& visit) {
  forEachNode(rope.root(), visit);
}

// Calls part(text) for each stretch of a leaf's text in document order: one for a leaf that
// holds its own bytes, several for a leaf made of pieces of other leaves' texts.
template <class Part>
void forEachTextPart(const Leaf& leaf, Part&& part) {
  forEachPart(&leaf, part);
}

// Calls visit(leaf, depth) for every leaf in document order.
template <class Visit>
void forEachLeaf(const Rope& rope, Visit&& visit) {
  forEachNode(rope, [&](const Node& node, int depth) {
    if (node.kind() == NodeKind::Leaf) visit(*asLeaf(&node), depth);
  });
}

}  // namespace ropebench
