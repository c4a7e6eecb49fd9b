// The depth guard's rebuild: a tree's leaves paired level by level.
#include "rope/internal/depth_guard.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "rope/internal/nodes.h"
#include "rope/internal/path_stack.h"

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
  // The rebuild takes no memory but the nodes it makes, each through the pools: the walk's
  // pending right sides sit in a path stack (in this frame, or through the system-memory
  // seam past its inline room), and the tree grows as a binary counter over the leaves,
  // one complete subtree per height, heights falling towards the top of the stack. A
  // document has fewer than 2^31 non-empty leaves, so 32 slots in this frame hold them.
  // Pairing so gives the tree that pairing level by level gives.
  std::array<NodeRef, 32> trees;
  std::array<int, 32> heights{};
  std::size_t count = 0;
  auto addLeaf = [&](NodeRef tree) {
    int height = 0;
    for (; count > 0 && heights[count - 1] == height; ++height) {
      --count;
      tree = makeBranch(std::move(trees[count]), std::move(tree));
    }
    trees[count] = std::move(tree);
    heights[count] = height;
    ++count;
  };

  PathStack room;
  Node** pending = room.entries();  // right before left, so leaves come in order
  std::size_t waiting = 0;
  auto await = [&](const Node* node) {
    if (waiting == room.capacity()) pending = room.grow(waiting);
    pending[waiting++] = const_cast<Node*>(node);
  };
  await(root);
  while (waiting > 0) {
    const Node* node = pending[--waiting];
    switch (node->kind()) {
      case NodeKind::Leaf:
        if (asLeaf(node)->length > 0) addLeaf(NodeRef::share(const_cast<Node*>(node)));
        break;
      case NodeKind::Unary:
        await(asUnary(node)->child);
        break;
      case NodeKind::Branch:
        await(asBranch(node)->right);
        await(asBranch(node)->left);
        break;
      default:
        raiseAuxConstructor();
    }
  }
  if (count == 0) return emptyLeaf();
  // The last, lowest subtrees joined upwards: each padded with Unaries to the height of
  // the one before it, as the odd last node of a level is.
  NodeRef tree = std::move(trees[count - 1]);
  int height = heights[count - 1];
  for (std::size_t i = count - 1; i-- > 0;) {
    for (; height < heights[i]; ++height)
      tree = makeUnary(std::move(tree));
    tree = makeBranch(std::move(trees[i]), std::move(tree));
    ++height;
  }
  return tree;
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
