// The leaf rules: what becomes of a leaf that receives an inserted text.
#pragma once

#include <cstdint>
#include <string_view>

#include "rope/insert_result.h"

namespace ropebench {

// Inserts s at p (relative to the leaf; clamped to it) into the leaf, consuming the
// reference. Rows 1 to 8 are tried in order; the first whose condition holds decides.
// An unshared leaf is rewritten in place where the row keeps it.
InsertResult insertIntoLeaf(NodeRef leaf, std::string_view s, std::int32_t p);

}  // namespace ropebench
