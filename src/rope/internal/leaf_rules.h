// The leaf rules: what becomes of a leaf that receives an inserted text, or loses bytes
// to an erase.
#pragma once

#include <cstdint>
#include <string_view>

#include "rope/internal/edit_result.h"
#include "rope/internal/leaf_text.h"

namespace ropebench {

// Inserts s at p (relative to the leaf; clamped to it) into the leaf, consuming the
// reference. Rows 1 to 8 are tried in order; the first whose condition holds decides.
// An unshared leaf is rewritten in place where the row keeps it. `bytes` says whether s
// may be kept as it is or must be copied.
EditResult insertIntoLeaf(NodeRef leaf, std::string_view s, std::int32_t p, Bytes bytes);

// Erases `count` bytes at p from the node where an erase step ends (edit_at.h),
// consuming the reference. E1: every byte of the node goes, a whole subtree or a leaf,
// and the level above drops it (mode Emptied, the empty leaf standing for it). E2: part
// of a leaf goes (0 <= p, p + count <= n, count < n), and the rest stays one leaf of the
// same shape.
EditResult eraseFromNode(NodeRef node, std::int32_t p, std::int32_t count);

}  // namespace ropebench
