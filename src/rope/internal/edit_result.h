// What one level of an insert's or an erase's descent hands to the level above. LeafPair and Triple
// live only here, unboxed: a LeafPair is two leaf nodes, a Triple three subtrees, and
// the level above or the root takes them apart before insert returns.
#pragma once

#include "rope/internal/node_ref.h"

namespace ropebench {

enum class Mode : std::uint8_t {
  SameShape,  // the text went into an existing leaf: copy the path, merge siblings
  Grown,      // a leaf could not take the text: apply the growing rules
  Shrunk,     // two sibling leaves became one, or a level lost a subtree: apply the
              // shrinking rules
  Emptied,    // an erase took every byte of a leaf: the level above drops the subtree
};

struct EditResult {
  Mode mode;
  NodeKind kind;  // Leaf, Unary or Branch: parts[0] is that node; else the unboxed kind
  NodeRef parts[3];

  // A single finished node, not an unboxed LeafPair or Triple.
  bool isNode() const { return kind != NodeKind::LeafPair && kind != NodeKind::Triple; }

  // Makes this the single node n; parts 1 and 2 are empty whenever parts[0] is a node.
  void setNode(Mode newMode, NodeRef n) {
    mode = newMode;
    kind = n->kind();
    parts[0] = std::move(n);
  }

  static EditResult node(Mode mode, NodeRef n) {
    NodeKind kind = n->kind();
    return {mode, kind, {std::move(n), {}, {}}};
  }
  static EditResult leafPair(NodeRef first, NodeRef second) {
    return {Mode::Grown, NodeKind::LeafPair, {std::move(first), std::move(second), {}}};
  }
  static EditResult triple(NodeRef first, NodeRef second, NodeRef third) {
    return {Mode::Grown, NodeKind::Triple, {std::move(first), std::move(second), std::move(third)}};
  }
};

}  // namespace ropebench
