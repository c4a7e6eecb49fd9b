// For code that assembles trees by hand and looks inside ropes (the tests).
#pragma once

#include "rope/rope.h"

namespace ropebench {

// Takes over `root`; its document length is found by visiting every leaf.
Rope ropeFromRoot(NodeRef root);
// Takes over `root` with a document length the caller vouches for.
Rope ropeFromRoot(NodeRef root, std::int32_t length);

// Whether the rope's finger holds its leaf's text around a gap inside it (finger.h), so
// that the leaf's node is not exact until sealed. Reads only.
bool hasOpenGap(const Rope& rope);

}  // namespace ropebench
