// Joining two trees side by side, the one step that concat and split are made of. Heights
// are counted in levels above the leaves, as the balancing rules keep them: a 1-2 brother
// tree has every leaf at one depth, with Unary nodes padding the shorter ways, so one spine
// tells the height of the whole. The shorter tree is paired with the subtree of its own
// height on the facing spine of the taller one, and the levels above take the pair as
// insert's levels take a LeafPair, through the growing rules (rebalance.h). Only where two
// edge leaves fit one leaf do they merge instead. The rules are tabled in docs.
#pragma once

#include <cstdint>

#include "rope/internal/node_ref.h"

namespace ropebench {

class Rope;

// A tree with its document length and its height.
struct Part {
  NodeRef node;  // may be empty when length is 0
  std::int32_t length = 0;
  std::int32_t height = 0;
};

// Levels from the root down the right spine to the last leaf, and down the left spine to
// the first.
std::int32_t rightSpineHeight(const Node* node);
std::int32_t leftSpineHeight(const Node* node);

// The tree of `left` followed by `right`, consuming both; a side of length 0 is dropped.
// The sum of the lengths must fit (the caller checks it).
Part join(Part left, Part right);

// The rope over a joined tree: the Unaries at its top dropped, and the depth guard
// (depth_guard.h) asked about its first and last leaf and the one holding byte `seam`.
// When the heights joined were both trees' longer spines (concat), none of those three
// lies deeper than the joined height and one more, so a height that far within the bound
// needs no look.
Rope finishedRope(Part part, std::int32_t seam, bool spinesMeasured = false);

}  // namespace ropebench
