/*
 * Counts the leaves that forEachLeaf visits and keeps the greatest depth it reports.
 */
#include "replay/rope_shape.h"

#include "rope/node_view.h"

namespace ropebench::replay {

RopeShape ropeShape(const Rope& rope) {
  RopeShape shape;
  forEachLeaf(rope, [&](const Leaf&, int depth) {
    ++shape.leaves;
    if (depth > shape.maxDepth) shape.maxDepth = depth;
  });
  return shape;
}

}  // namespace ropebench::replay
