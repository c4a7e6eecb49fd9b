// What the range reads, split and concat need from inside a Rope: its nodes and its finger
// to read, and its tree to take over.
#pragma once

#include <cstdint>

#include "rope/internal/finger.h"
#include "rope/internal/nodes.h"
#include "rope/rope.h"

namespace ropebench {

struct RopeNodes {
  static const Node* root(const Rope& rope) { return rope.root_.get(); }
  static const Finger* finger(const Rope& rope) { return rope.finger_; }

  // The root of a rope whose nodes are about to be shared, as a copy shares them: the
  // finger is ended first (sealed for readers, then forgotten), as a copy ends it.
  static const Node* endFingerOf(const Rope& rope) {
    if (rope.finger_) endFinger(*rope.finger_);
    return rope.root_.get();
  }

  // The tree of a rope handed over, its nodes exact: the finger's gap closed in place (the
  // rope's views end, as with any edit) and the finger forgotten. The rope is left empty.
  static NodeRef takeTree(Rope& rope) {
    if (Finger* f = rope.finger_) {
      sealFinger(*f);
      forgetFinger(*f);
    }
    NodeRef root = std::move(rope.root_);
    rope.root_ = emptyLeaf();
    rope.length_ = 0;
    return root;
  }
};

}  // namespace ropebench
