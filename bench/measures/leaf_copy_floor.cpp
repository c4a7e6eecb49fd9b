#include "measures/leaf_copy_floor.h"

#include <utility>

#include "rope/node_view.h"

namespace ropebench::bench {

std::size_t NewLeafText::add(const Rope& version) {
  std::size_t bytes = 0;
  // A subtree seen before is shared whole with an earlier version, so only the nodes this
  // version added are walked: the cost follows the new nodes, not the document.
  forEachNode(version, [&](const Node& node, int) {
    if (!seenNodes_.insert(&node).second) return false;
    if (node.kind() != NodeKind::Leaf) return true;
    // A new node may still point at bytes an earlier leaf owns, and a piece at bytes
    // counted before in a buffer that has grown since.
    auto count = [&](const Leaf* source, std::int32_t end) {
      if (source->store() == TextStore::Borrowed || end == 0) return;
      std::int32_t& counted = counted_[source->bytes];
      if (end > counted) bytes += static_cast<std::size_t>(end - std::exchange(counted, end));
    };
    const Leaf* leaf = asLeaf(&node);
    if (!holdsPieces(leaf)) {
      count(leaf, leaf->length);
      return true;
    }
    const Piece* piece = piecesOf(leaf);
    for (std::int32_t left = leaf->length; left > 0; left -= (piece++)->length)
      count(piece->source, piece->from + piece->length);
    return true;
  });
  return bytes;
}

}  // namespace ropebench::bench
