#include "rope/nodes.h"
#include "rope/rope.h"

namespace ropebench {

namespace {

// Prepends the texts of the subtree to acc. Only the right subtree needs a call that
// comes back; the left one and a Unary's child are taken by the loop, so pending calls
// are bounded by the Branch count on one path.
void leaves(const Node* node, std::forward_list<std::string_view>& acc) {
  for (;;) {
    switch (node->kind()) {
      case NodeKind::Leaf:
        acc.push_front(asLeaf(node)->text());
        return;
      case NodeKind::Unary:
        node = asUnary(node)->child;
        break;
      case NodeKind::Branch:
        leaves(asBranch(node)->right, acc);
        node = asBranch(node)->left;
        break;
      default:
        raiseAuxConstructor();
    }
  }
}

}  // namespace

std::forward_list<std::string_view> flatten(const Rope& rope) {
  std::forward_list<std::string_view> texts;
  leaves(rope.root(), texts);
  return texts;
}

}  // namespace ropebench
