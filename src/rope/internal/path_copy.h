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

#include "rope/internal/leaf_text.h"
#include "rope/internal/node_ref.h"
#include "rope/internal/path_stack.h"

namespace ropebench {

// Asks the pools for room for `levels` copied levels and for what the new leaf takes from
// the same pools before them (its node and, for a leaf of pieces, a new chunk's node), so
// that building the copy makes no call that can fail: call it before building the new leaf.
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
  // The headers of every node it met below the root, or'ed: one instruction a level.
  std::uint32_t headersBelowRoot;
};
Way recordWay(PathStack& path, Node* node, std::int32_t p);

// How the copying edit's new leaf should hold the old leaf's bytes (leaf_text.h), told by
// whether older versions still hold the way that `recordWay` recorded into `levels`, `depth`
// levels deep, whose nodes below the root had the headers or'ed into `headersBelowRoot`. The
// root is always shared (the caller keeps the version it edits until the edit returns), but
// below it a rope whose older versions are dropped after each edit holds every node, and
// every sibling off the way, once: the version before, which held them too, is gone. Where
// versions are kept, the sibling at the lowest Branch is held by the last edit's version and
// the one before it, and a way far from the last edit passes nodes every version since holds.
inline OldBytes oldBytesFor(std::uint32_t headersBelowRoot, Node* const* levels,
                            std::size_t depth) {
  // A count of one sets only kOneRef's bit among the count's, so in the headers or'ed
  // together any higher bit says some node is held twice.
  std::uint32_t headers = headersBelowRoot;
  for (std::size_t i = depth; i-- > 0;) {  // the lowest Branch: Unaries have no sibling
    Node* const entry = levels[i];
    if (untagged(entry)->kind() == NodeKind::Branch) {
      const Branch* b = asBranch(untagged(entry));
      headers |= (turnedLeft(entry) ? b->right : b->left)->header;
      break;
    }
  }
  return headers >= 2 * Node::kOneRef ? OldBytes::AsPieces : OldBytes::Copied;
}

}  // namespace ropebench
