// An edit that keeps every level's shape in a rope some of whose nodes on the way are
// shared (a version kept, as in an undo history): the levels from the first shared node
// down are copied as they are around a new leaf (a Branch's leftLength changed by the
// edit's length where the way turned left), and the unique levels above are updated in
// place. One pass from the leaf up builds the copy; each sibling's count is raised once,
// and the old path, when its version goes, is freed by one pass down (destroyNode) that
// lowers each sibling's count once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rope/internal/node_ref.h"
#include "rope/internal/path_stack.h"

namespace ropebench {

// Asks the pools for room for `levels` copied levels and a leaf, so that building the
// copy makes no call that can fail: call it before building the new leaf.
void reservePathCopy(std::size_t levels);

// Puts `leaf` (a new leaf holding one reference) where the path of `depth` tagged entries
// (path_stack.h) ends, copying the levels from `firstShared` down; m is what the edit
// changes the text's length by. Raises Overflow, having changed nothing and freed the
// leaf, when a sibling's count cannot take one more.
void copyPathAround(NodeRef& root, Node* const* levels, std::size_t depth, std::size_t firstShared,
                    Node* leaf, std::int32_t m);

// The descent of an edit that copies its path: each level and the side taken, nothing
// else. A function of its own, so that its few values stay in registers.
struct Way {
  Node* node;  // where the descent ended: a leaf, or not a finished node
  std::size_t depth;
  std::int32_t p;  // the position within that node
};
Way recordWay(PathStack& path, Node* node, std::int32_t p);

}  // namespace ropebench
