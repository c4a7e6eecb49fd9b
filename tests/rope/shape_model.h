// The insertion and erase rules once more, written plainly over trees that hold only kinds and
// lengths (the rules look at nothing else): the descent, the eight leaf rules and the two
// erase rules, the joins with the sibling merge and the dropping of an emptied leaf, the
// growing and shrinking rules and the finishing of the root,
// each as a direct case analysis, with no reuse of nodes, no fast path and no code shared
// with the rope. The randomized tests run it beside the rope, as they run a plain string
// beside the document, so a wrong rule shows as a wrong shape even where no fixed row of
// the rule table looks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rope/rope.h"

namespace ropebench::test_support {

class ShapeModel {
 public:
  // The shape of a finished rope.
  explicit ShapeModel(const Rope& rope);

  // Inserting a text of `length` bytes at `position`.
  void insert(std::int32_t position, std::int32_t length);

  // Erasing `length` bytes at `position`, the range clamped to the document: step by step
  // from its front, each subtree or leaf dropped or cut, the levels above rebuilt by the
  // same rules; then the depth guard.
  void erase(std::int32_t position, std::int32_t length);

  // The shape in the notation of shape.h.
  std::string print() const;
  // Whether the rope has this shape, node for node.
  bool matches(const Rope& rope) const;

  struct Tree;

 private:
  std::shared_ptr<const Tree> root_;
};

}  // namespace ropebench::test_support
