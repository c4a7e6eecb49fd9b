// The general insert and erase: the descent to the leaf, the leaf rules, and the
// rebuilding of every level on the way back up by the growing and shrinking rules.
//
// A node only this insert can see (the rope was handed over and every node above it has
// a single reference) is reused: its leftLength is bumped on the way down and its memory
// holds the rebuilt level. Shared nodes are copied, so a rope that anybody else still
// references never changes.
//
// In the path-copying build (path_copy.h) no node counts as unique, so every level is
// copied.
//
// A failure part-way through (an allocation, a reference count that would overflow)
// gives back every reference the descent took: a shared tree is left as it was, and
// the nodes of a handed-over rope are freed.
#pragma once

#include <cstdint>
#include <string_view>

#include "rope/insert_result.h"

namespace ropebench {

// Inserts text at position into the tree under root, consuming the reference, and
// returns what the top level hands up.
InsertResult insertAt(NodeRef root, std::string_view text, std::int32_t position);

// Erases `count` bytes from `position`, all of them inside the one leaf that holds the
// byte at `position` (0 <= position < the document's length), consuming the reference.
InsertResult eraseAt(NodeRef root, std::int32_t position, std::int32_t count);

// The rope's new root from the top level's result: the only place where the rope gains
// a level at the top or drops a Unary there.
NodeRef finishRoot(InsertResult result);

}  // namespace ropebench
