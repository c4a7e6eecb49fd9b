#include "measures/rope_walk.h"

#include <stdexcept>

#include "rope/internal/node.h"

namespace ropebench::bench {

namespace {

// Calls visit(leaf, depth) for every leaf in document order. Recursion is as deep as the
// tree, which the balancing rules keep to a few hundred levels even for huge documents.
template <class Visit>
void forEachLeaf(const Node* node, int depth, Visit& visit) {
  switch (node->kind()) {
    case NodeKind::Leaf:
      visit(*asLeaf(node), depth);
      return;
    case NodeKind::Unary:
      forEachLeaf(asUnary(node)->child, depth + 1, visit);
      return;
    case NodeKind::Branch:
      forEachLeaf(asBranch(node)->left, depth + 1, visit);
      forEachLeaf(asBranch(node)->right, depth + 1, visit);
      return;
    default:
      throw std::logic_error("a finished rope holds a node of an intermediate kind");
  }
}

}  // namespace

LeafDepths leafDepths(const Rope& rope) {
  LeafDepths depths;
  double total = 0;
  auto visit = [&](const Leaf&, int depth) {
    ++depths.leaves;
    total += depth;
    if (depth > depths.deepest) depths.deepest = depth;
  };
  forEachLeaf(rope.root(), 0, visit);
  depths.mean = depths.leaves ? total / static_cast<double>(depths.leaves) : 0;
  return depths;
}

Fingerprint fingerprint(const Rope& rope) {
  Fingerprint print;
  auto visit = [&](const Leaf& leaf, int) { print.add(leaf.text()); };
  forEachLeaf(rope.root(), 0, visit);
  return print;
}

Fingerprint fingerprint(std::string_view document) {
  Fingerprint print;
  print.add(document);
  return print;
}

}  // namespace ropebench::bench
