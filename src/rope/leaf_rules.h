// The leaf rules: what becomes of a leaf that receives an inserted text, or loses bytes
// to an erase.
#pragma once

#include <cstdint>
#include <string_view>

#include "rope/insert_result.h"

namespace ropebench {

// Inserts s at p (relative to the leaf; clamped to it) into the leaf, consuming the
// reference. Rows 1 to 8 are tried in order; the first whose condition holds decides.
// An unshared leaf is rewritten in place where the row keeps it.
InsertResult insertIntoLeaf(NodeRef leaf, std::string_view s, std::int32_t p);

// Erases `count` bytes at p from the leaf, 0 <= p < n and 1 <= count <= n - p, consuming
// the reference. E1: every byte goes, and the level above drops the leaf (mode Emptied,
// an empty leaf standing for it). E2: the rest stays one leaf of the same shape.
InsertResult eraseFromLeaf(NodeRef leaf, std::int32_t p, std::int32_t count);

}  // namespace ropebench
