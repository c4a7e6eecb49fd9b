// The path-copying build (CMake option ROPEBENCH_PATH_COPY): no node is ever changed in
// place and no finger is kept, so every insert allocates one node per level on its path
// and one leaf text, the textbook cost of a persistent tree that other implementations
// of this rope pay. The shapes and documents are the same; only the cost differs.
#pragma once

#include "rope/internal/node.h"

#ifndef ROPEBENCH_PATH_COPY
#define ROPEBENCH_PATH_COPY 0
#endif

namespace ropebench {

inline constexpr bool kPathCopyBuild = ROPEBENCH_PATH_COPY != 0;

// Whether the insert holding the only reference to the node may change it in place.
inline bool reusable(const Node* node) {
  return !kPathCopyBuild && !node->isShared();
}

}  // namespace ropebench
