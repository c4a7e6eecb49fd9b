// The general insert and erase: the descent to the leaf, the leaf rules, and the
// rebuilding of every level on the way back up by the growing and shrinking rules.
//
// A node only this insert can see (the rope was handed over and every node above it has
// a single reference) is reused: its leftLength is bumped on the way down and its memory
// holds the rebuilt level. Shared nodes are copied, so a rope that anybody else still
// references never changes.
//
// In the path-copying build (build_mode.h) no node counts as unique, so every level is
// copied.
//
// A failure part-way through (an allocation, a reference count that would overflow)
// gives back every reference the descent took: a shared tree is left as it was, and
// the nodes of a handed-over rope are freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rope/internal/edit_result.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/path_stack.h"

namespace ropebench {

// Inserts text at position into the tree under root, consuming the reference, and
// returns what the top level hands up. `bytes`: whether the text may be kept as it is.
EditResult insertAt(NodeRef root, std::string_view text, std::int32_t position, Bytes bytes);

// One step of an erase of [position, position + count) from the tree under root, `length`
// bytes long (0 <= position < length, count >= 1), consuming the reference; `erased`
// tells how many bytes it took. The step ends at the highest subtree on the way to the
// byte at `position` that starts there and ends inside the range, which goes whole; else
// at the leaf holding that byte, which loses the range's part inside it.
EditResult eraseAt(NodeRef root, std::int32_t length, std::int32_t position, std::int32_t count,
                   std::int32_t& erased);

// The same two, along the way a descent has just recorded in `path` (`depth` tagged
// entries, root first) down to `leaf`, at p within it, when every node on the way and the
// leaf itself is this rope's alone: they skip the descent and rebuild exactly what
// insertAt and eraseAt would. insertAlong's `leftTurns` lists the Branches where the way
// turned left; the caller has checked that the new document length fits. eraseAlong takes
// the range's part inside the leaf, so the range must not cover the whole leaf from its
// start (p > 0 or count < the leaf's length): eraseAt would then stop higher up.
EditResult insertAlong(NodeRef root, PathStack& path, std::size_t depth, Node* leaf, std::int32_t p,
                       Branch* const* leftTurns, std::uint32_t leftTurnCount, std::string_view text,
                       Bytes bytes);
EditResult eraseAlong(NodeRef root, PathStack& path, std::size_t depth, Node* leaf, std::int32_t p,
                      std::int32_t count, std::int32_t& erased);

// The general insert along the way `recordWay` (path_copy.h) has just recorded in `levels`
// (`depth` tagged entries, root first) down to `leaf`, at p within it, in a tree none of
// whose nodes may change (a kept version holds the root, or the path-copying build): it
// builds exactly what insertAt would, and replaces `root`. The rules run only as far up as
// they change anything; the levels above are copied as a shape-keeping insert copies them.
void insertSharedAlong(NodeRef& root, Node* const* levels, std::size_t depth, Node* leaf,
                       std::int32_t p, std::string_view text, Bytes bytes);
// The same for the first step of an erase of `count` bytes from p > 0 within the leaf
// (where eraseAt's step ends too: no subtree on the way starts there). Returns the bytes
// it took, and tells whether the shape changed.
std::int32_t eraseSharedAlong(NodeRef& root, Node* const* levels, std::size_t depth, Node* leaf,
                              std::int32_t p, std::int32_t count, bool& reshaped);

// The rope's new root from the top level's result: the only place where the rope gains
// a level at the top or drops a Unary there.
NodeRef finishRoot(EditResult result);

}  // namespace ropebench
