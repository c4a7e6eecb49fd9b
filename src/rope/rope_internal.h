// For code that assembles trees by hand (the tests): a rope over an existing root.
#pragma once

#include "rope/rope.h"

namespace ropebench {

// Takes over `root`; its document length is found by visiting every leaf.
Rope ropeFromRoot(NodeRef root);
// Takes over `root` with a document length the caller vouches for.
Rope ropeFromRoot(NodeRef root, std::int32_t length);

}  // namespace ropebench
