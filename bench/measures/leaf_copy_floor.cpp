#include "measures/leaf_copy_floor.h"

#include <stdexcept>
#include <vector>

#include "rope/internal/node.h"

namespace ropebench::bench {

std::size_t NewLeafText::add(const Rope& version) {
  std::size_t bytes = 0;
  // A subtree seen before is shared whole with an earlier version, so only the nodes this
  // version added are walked: the cost follows the new nodes, not the document.
  std::vector<const Node*> pending{version.root()};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    if (!seenNodes_.insert(node).second) continue;
    switch (node->kind()) {
      case NodeKind::Leaf: {
        const Leaf* leaf = asLeaf(node);
        // A new node may still point at bytes an earlier leaf owns.
        if (leaf->store() != TextStore::Borrowed && leaf->length > 0 &&
            seenTexts_.insert(leaf->bytes).second) {
          bytes += static_cast<std::size_t>(leaf->length);
        }
        break;
      }
      case NodeKind::Unary:
        pending.push_back(asUnary(node)->child);
        break;
      case NodeKind::Branch:
        pending.push_back(asBranch(node)->right);
        pending.push_back(asBranch(node)->left);
        break;
      default:
        throw std::logic_error("a finished rope holds a node of an intermediate kind");
    }
  }
  return bytes;
}

}  // namespace ropebench::bench
