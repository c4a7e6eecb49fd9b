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

// One step of an erase of [position, position + count) from a tree of `length` bytes
// (0 <= position < length, count >= 1): the bytes it takes. The highest subtree on the
// way to the byte at `position` that starts there and ends inside the range goes whole;
// else the step ends with the leaf that holds that byte.
std::int32_t eraseStep(const Node* root, std::int32_t length, std::int32_t position,
                       std::int32_t count);

// Erases one step's bytes (eraseStep) from the tree under root, `length` bytes long,
// consuming the reference.
InsertResult eraseAt(NodeRef root, std::int32_t length, std::int32_t position, std::int32_t count);

// The rope's new root from the top level's result: the only place where the rope gains
// a level at the top or drops a Unary there.
NodeRef finishRoot(InsertResult result);

}  // namespace ropebench
