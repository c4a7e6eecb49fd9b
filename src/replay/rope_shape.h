// How many leaves a finished rope has and how deep the deepest lies.
#pragma once

#include <cstddef>

#include "rope/rope.h"

namespace ropebench::replay {

struct RopeShape {
  std::size_t leaves = 0;
  int maxDepth = 0;  // nodes above the deepest leaf: a lone leaf has depth 0
};

RopeShape ropeShape(const Rope& rope);

}  // namespace ropebench::replay
