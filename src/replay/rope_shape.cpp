#include "replay/rope_shape.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "rope/internal/node.h"

namespace ropebench::replay {

RopeShape ropeShape(const Rope& rope) {
  RopeShape shape;
  std::vector<std::pair<const Node*, int>> pending{{rope.root(), 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    switch (node->kind()) {
      case NodeKind::Leaf:
        ++shape.leaves;
        if (depth > shape.maxDepth) shape.maxDepth = depth;
        break;
      case NodeKind::Unary:
        pending.emplace_back(asUnary(node)->child, depth + 1);
        break;
      case NodeKind::Branch:
        pending.emplace_back(asBranch(node)->right, depth + 1);
        pending.emplace_back(asBranch(node)->left, depth + 1);
        break;
      default:
        throw std::logic_error("a finished rope holds a node of an intermediate kind");
    }
  }
  return shape;
}

}  // namespace ropebench::replay
