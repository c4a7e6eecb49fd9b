#include "general_insert.h"

#include <algorithm>

#include "rope/depth_guard.h"
#include "rope/insert_at.h"
#include "rope/nodes.h"
#include "shape.h"

namespace ropebench::testing {

std::string shapeByGeneralRules(const Rope& rope, std::int32_t position, std::string_view text) {
  NodeRef second = NodeRef::share(const_cast<Node*>(rope.root()));
  NodeRef result = finishRoot(insertAt(std::move(second), text, position));
  return printShape(result.get());
}

std::string shapeByGeneralErase(const Rope& rope, std::int32_t position, std::int32_t length) {
  NodeRef root = NodeRef::share(const_cast<Node*>(rope.root()));
  const std::int32_t from = std::max(position, 0);
  std::int32_t to = std::min<std::int32_t>(position + length, ropeLength(root.get()));
  bool reshaped = false;
  while (from < to) {
    const std::int32_t length = ropeLength(root.get());
    std::int32_t step;
    InsertResult r = eraseAt(std::move(root), length, from, to - from, step);
    reshaped = reshaped || r.mode != Mode::SameShape;
    root = finishRoot(std::move(r));
    to -= step;
  }
  if (reshaped && tooDeep(root.get(), ropeLength(root.get()), from)) {
    root = balancedTree(root.get());
  }
  return printShape(root.get());
}

}  // namespace ropebench::testing
