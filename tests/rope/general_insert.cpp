#include "general_insert.h"

#include <algorithm>

#include "rope/insert_at.h"
#include "rope/nodes.h"
#include "shape.h"

namespace ropebench::testing {

std::string shapeByGeneralRules(const Rope& rope, std::int32_t position, std::string_view text) {
  NodeRef second = NodeRef::share(const_cast<Node*>(rope.root()));
  NodeRef result = finishRoot(insertAt(std::move(second), text, position));
  return printShape(result.get());
}

namespace {

std::int32_t toLeafEnd(const Node* node, std::int32_t p) {
  while (node->kind() != NodeKind::Leaf) {
    if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
      continue;
    }
    const Branch* b = asBranch(node);
    const bool left = p < b->leftLength;
    if (!left) p -= b->leftLength;
    node = left ? b->left : b->right;
  }
  return asLeaf(node)->length - p;
}

}  // namespace

std::string shapeByGeneralErase(const Rope& rope, std::int32_t position, std::int32_t length) {
  NodeRef root = NodeRef::share(const_cast<Node*>(rope.root()));
  const std::int32_t from = std::max(position, 0);
  std::int32_t to = std::min<std::int32_t>(position + length, ropeLength(root.get()));
  while (from < to) {
    const std::int32_t step = std::min(to - from, toLeafEnd(root.get(), from));
    root = finishRoot(eraseAt(std::move(root), from, step));
    to -= step;
  }
  return printShape(root.get());
}

}  // namespace ropebench::testing
