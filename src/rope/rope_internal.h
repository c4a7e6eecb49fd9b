// For code that assembles trees by hand (the tests): a rope over an existing root.
#pragma once

#include "rope/rope.h"

namespace ropebench {

// Takes over `root`; its document length is found by visiting every leaf.
Rope ropeFromRoot(NodeRef root);

}  // namespace ropebench
