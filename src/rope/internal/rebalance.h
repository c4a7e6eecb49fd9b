// The growing and shrinking rules that restructure the rope on the way back from a leaf.
// Each looks at most three levels below the node it rebuilds. Within each function the
// cases are tried in order and the first that matches decides, so an earlier, more
// specific case shadows a later one; the two shrinking sets are deliberately not mirror
// images of each other.
//
// Arguments are consumed; the unchanged side is a finished node, the changed side (l′,
// r′ or c′) may be an unboxed LeafPair or Triple in the growing rules.
//
// `leftLength` is the text length of the left argument (l′ or l), which the caller
// knows without walking it: the old leftLength, plus the inserted length where the insert
// went left. The rows that put a Branch over the two arguments as they are (GL4, GR4,
// SL5, SR4), the ones met on every level above where a rule took effect, take it from
// there instead of from ropeLength's walk, which would make a rebuild quadratic in the
// depth. Branches over other parts still measure their left side.
#pragma once

#include <cstdint>

#include "rope/internal/edit_result.h"
#include "rope/internal/rules.h"

namespace ropebench {

// The growing rules rewrite the result of the level below (`child`, `left`, `right`) into
// this level's, in place: the parts it holds are moved, not copied in and out.
void growUnary(EditResult& child);
void growLeft(EditResult& left, NodeRef right, std::int32_t leftLength);
void growRight(NodeRef left, EditResult& right, std::int32_t leftLength);

NodeRef shrinkLeft(NodeRef left, NodeRef right, std::int32_t leftLength);
NodeRef shrinkRight(NodeRef left, NodeRef right, std::int32_t leftLength);

// The row of shrinkLeft and of shrinkRight that these arguments meet. SL5 and SR4 match
// none of the patterns: a Branch over the two as they are, which a caller holding the
// only reference to the old Branch may build in its memory.
Rule shrinkLeftRow(const Node* left, const Node* right);
Rule shrinkRightRow(const Node* left, const Node* right);

}  // namespace ropebench
