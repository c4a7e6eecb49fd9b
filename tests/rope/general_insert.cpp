/*
 * Runs one edit through the general routines on an extra reference to the root, then prints the
 * resulting tree. An erase may take several steps, each removing bytes from the front of what is
 * left of the range.
 */
#include "general_insert.h"

#include <algorithm>

#include "rope/internal/depth_guard.h"
#include "rope/internal/edit_at.h"
#include "rope/internal/nodes.h"
#include "shape.h"

namespace ropebench::test_support {

std::string shapeByGeneralRules(const Rope& rope, std::int32_t position, std::string_view text) {
  NodeRef second = NodeRef::share(const_cast<Node*>(rope.root()));
  NodeRef result = finishRoot(insertAt(std::move(second), text, position, Bytes::Copied));
  return printShape(result.get());
}

std::string shapeByGeneralErase(const Rope& rope, std::int32_t position, std::int32_t length) {
  NodeRef root = NodeRef::share(const_cast<Node*>(rope.root()));
  const std::int32_t from = std::max(position, 0);
  // A negative position uses up part of the length: -3 with length 5 gives from 0 and to 2.
  std::int32_t to = std::min<std::int32_t>(position + length, ropeLength(root.get()));
  bool reshaped = false;
  while (from < to) {
    const std::int32_t length = ropeLength(root.get());
    std::int32_t step;
    EditResult r = eraseAt(std::move(root), length, from, to - from, step);
    reshaped = reshaped || r.mode != Mode::SameShape;
    root = finishRoot(std::move(r));
    // The bytes behind the erased ones have moved up to `from`, so only the end of the range
    // shrinks.
    to -= step;
  }
  // Checked once, after the last step, and only if some step changed the shape.
  if (reshaped && tooDeep(root.get(), ropeLength(root.get()), from)) {
    root = balancedTree(root.get());
  }
  return printShape(root.get());
}

}  // namespace ropebench::test_support
