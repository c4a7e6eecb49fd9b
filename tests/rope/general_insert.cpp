#include "general_insert.h"

#include "rope/insert_at.h"
#include "shape.h"

namespace ropebench::testing {

std::string shapeByGeneralRules(const Rope& rope, std::int32_t position, std::string_view text) {
  NodeRef second = NodeRef::share(const_cast<Node*>(rope.root()));
  NodeRef result = finishRoot(insertAt(std::move(second), text, position));
  return printShape(result.get());
}

}  // namespace ropebench::testing
