// The depth guard of erase. The balancing rules check no depth, and a long run of edits
// can leave a rope lopsided: growth carries levels up to the root, while what erases take
// out is absorbed below it (a history appended to the end of a document over and over
// leaves its old part a level or more deeper each time). So an erase that changes the
// shape looks at three leaves, the first, the last and the one now holding the range's
// first byte, since the deep part of such a rope lies along an edge or where it is
// edited; when one lies deeper than depthBound(the document's length), it rebuilds the
// tree: its leaves, as they are and shared, paired level by level into Branches (an odd
// last node padded with a Unary), every leaf at one depth, the least that holds them.
// Inserts never run it, so what inserts alone build keeps its shapes.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "rope/internal/node_ref.h"

namespace ropebench {

// Twice the bits of the length, and some room: far above what the rules give any of the
// recorded histories, and still a logarithm of the document.
inline std::int32_t depthBound(std::int32_t length) {
  return 2 * std::int32_t(std::bit_width(std::uint32_t(length))) + 8;
}

// Whether the first or the last leaf of the tree, or the one holding the byte at `at` (if
// inside the document), lies deeper than depthBound(length).
bool tooDeep(const Node* root, std::int32_t length, std::int32_t at);

// The balanced tree over the non-empty leaves of `root`, in document order; the empty
// rope's leaf when there are none.
NodeRef balancedTree(const Node* root);

// A subtree with its document length.
struct SizedNode {
  NodeRef node;
  std::int32_t length;
};
// The same pairing over these subtrees, in order, consuming them: the empty rope's leaf when
// there are none. Their lengths give every leftLength, so no spine is walked.
NodeRef pairLevels(std::vector<SizedNode> level);

}  // namespace ropebench
