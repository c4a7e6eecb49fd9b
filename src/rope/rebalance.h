// The growing and shrinking rules that restructure the rope on the way back from a leaf.
// Each looks at most three levels below the node it rebuilds. Within each function the
// cases are tried in order and the first that matches decides, so an earlier, more
// specific case shadows a later one; the two shrinking sets are deliberately not mirror
// images of each other.
//
// Arguments are consumed; the unchanged side is a finished node, the changed side (l′,
// r′ or c′) may be an unboxed LeafPair or Triple in the growing rules.
#pragma once

#include "rope/insert_result.h"

namespace ropebench {

InsertResult growUnary(InsertResult child);
InsertResult growLeft(InsertResult left, NodeRef right);
InsertResult growRight(NodeRef left, InsertResult right);

NodeRef shrinkLeft(NodeRef left, NodeRef right);
NodeRef shrinkRight(NodeRef left, NodeRef right);

}  // namespace ropebench
