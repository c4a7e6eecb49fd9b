// The depth guard's rebuild: a tree's leaves paired level by level.
#include "rope/internal/depth_guard.h"

#include <utility>
#include <vector>

#include "rope/internal/nodes.h"

namespace ropebench {

namespace {

// Nodes above the leaf that holds the byte at `position`; past either end, the leaf there.
std::int32_t leafDepth(const Node* node, std::int32_t position) {
  std::int32_t depth = 0;
  for (;; ++depth) {
    switch (node->kind()) {
      case NodeKind::Branch: {
        const Branch* b = asBranch(node);
        const bool left = position < b->leftLength;
        if (!left) position -= b->leftLength;
        node = left ? b->left : b->right;
        break;
      }
      case NodeKind::Unary:
        node = asUnary(node)->child;
        break;
      case NodeKind::Leaf:
        return depth;
      default:
        raiseAuxConstructor();
    }
  }
}

}  // namespace

bool tooDeep(const Node* root, std::int32_t length, std::int32_t at) {
  const std::int32_t bound = depthBound(length);
  return leafDepth(root, -1) > bound || leafDepth(root, length) > bound ||
         (at < length && leafDepth(root, at) > bound);
}

NodeRef balancedTree(const Node* root) {
  std::vector<SizedNode> level;
  std::vector<const Node*> pending{root};  // right before left, so leaves come in order
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    switch (node->kind()) {
      case NodeKind::Leaf:
        if (asLeaf(node)->length > 0) {
          level.push_back({NodeRef::share(const_cast<Node*>(node)), asLeaf(node)->length});
        }
        break;
      case NodeKind::Unary:
        pending.push_back(asUnary(node)->child);
        break;
      case NodeKind::Branch:
        pending.push_back(asBranch(node)->right);
        pending.push_back(asBranch(node)->left);
        break;
      default:
        raiseAuxConstructor();
    }
  }
  return pairLevels(std::move(level));
}

NodeRef pairLevels(std::vector<SizedNode> level) {
  if (level.empty()) return emptyLeaf();
  while (level.size() > 1) {
    std::vector<SizedNode> above;
    above.reserve(level.size() / 2 + 1);
    std::size_t i = 0;
    for (; i + 1 < level.size(); i += 2) {
      SizedNode& left = level[i];
      SizedNode& right = level[i + 1];
      const std::int32_t length = left.length + right.length;
      above.push_back(
          {makeBranchWithLength(left.length, std::move(left.node), std::move(right.node)), length});
    }
    if (i < level.size()) above.push_back({makeUnary(std::move(level[i].node)), level[i].length});
    level = std::move(above);
  }
  return std::move(level.front().node);
}

}  // namespace ropebench
