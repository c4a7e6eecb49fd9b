// Finished ropes assembled node by node instead of grown by inserts. Inserts from the
// empty rope almost never build the neighbourhoods the shrinking rules look for (a Unary
// over a Unary beside Branches of Branches, two small leaves about to merge under Unary
// chains); these ropes start there: deep spines, Unary chains of one and two levels,
// pairs of small leaves that a small insert merges, and leaves near the 1024-byte limit.
#pragma once

#include <cstdint>
#include <functional>

#include "rope/rope.h"

namespace ropebench::test_support {

// Gives a number below its argument: the model test draws it from a seeded generator,
// the fuzzer from its input (a source that has run dry may give 0 for ever).
using Choose = std::function<std::uint32_t(std::uint32_t)>;

// A finished rope (the root not a Unary, every leftLength right) at most `depth` levels
// deep. Leaves hold letters, a new one for each leaf.
Rope handBuiltRope(const Choose& choose, int depth);

// A finished rope along one spine of `levels` levels, each a Unary or a Branch with a
// leaf on one side, ending in two small leaves about to merge: deeper than the paths
// that insert keeps on the stack, walks without rebuilding, or remembers in a finger.
Rope deepSpineRope(const Choose& choose, int levels);

// A finished rope whose first or last side lies `levels` Unaries below the other, as the
// erases of a history appended over and over leave its old part: deeper than the depth
// guard allows its length, so that the first erase to change its shape rebuilds it.
Rope sunkSideRope(const Choose& choose, int levels);

// Where a randomized sequence of seed `seed` starts: the empty rope, a hand-built rope of
// 5 to 7 levels, or a deep spine of 56 to 79 levels.
enum class Start { Empty, HandBuilt, DeepSpine };
Rope startingRope(Start start, const Choose& choose, unsigned seed);

}  // namespace ropebench::test_support
