#include "measures/leaf_copy_floor.h"

#include "rope/node_view.h"

namespace ropebench::bench {

std::size_t NewLeafText::add(const Rope& version) {
  std::size_t bytes = 0;
  // A subtree seen before is shared whole with an earlier version, so only the nodes this
  // version added are walked: the cost follows the new nodes, not the document.
  forEachNode(version, [&](const Node& node, int) {
    if (!seenNodes_.insert(&node).second) return false;
    if (node.kind() == NodeKind::Leaf) {
      const Leaf* leaf = asLeaf(&node);
      // A new node may still point at bytes an earlier leaf owns.
      if (leaf->store() != TextStore::Borrowed && leaf->length > 0 &&
          seenTexts_.insert(leaf->bytes).second) {
        bytes += static_cast<std::size_t>(leaf->length);
      }
    }
    return true;
  });
  return bytes;
}

}  // namespace ropebench::bench
