// Ownership of nodes: NodeRef holds one counted reference. Copying a NodeRef shares the
// node, moving hands the reference over, and dropping the last reference frees the node
// and releases its children. Counts are plain integers, not atomics: see rope.h.
#pragma once

#include <utility>

#include "rope/internal/node.h"

namespace ropebench {

// Frees a node whose last reference has gone, releasing what it references.
void destroyNode(Node* node);
// For a count at its top: nothing for the empty leaf, which is never counted; Overflow
// for any other node, whose next reference would not fit.
void retainSaturated(const Node* node);

inline void retain(Node* node) {
  if (node->header >= Node::kSaturated) [[unlikely]] {
    retainSaturated(node);
    return;
  }
  node->header += Node::kOneRef;
}
// Gives up one reference; true when it was the last one, and the node is the caller's to
// free. A node with more references has its count lowered, except the empty leaf, whose
// count is never written.
[[nodiscard]] inline bool dropWasLast(Node* node) {
  const std::uint32_t header = node->header;
  if (header < 2 * Node::kOneRef) return true;
  if (header < Node::kImmortal) node->header = header - Node::kOneRef;
  return false;
}
inline void drop(Node* node) {
  if (dropWasLast(node)) destroyNode(node);
}

class NodeRef {
 public:
  NodeRef() = default;
  // Takes over a reference that the caller already holds.
  static NodeRef adopt(Node* node) { return NodeRef(node); }
  // Adds a reference of its own.
  static NodeRef share(Node* node) {
    retain(node);
    return NodeRef(node);
  }

  NodeRef(const NodeRef& other) : node_(other.node_) {
    if (node_) retain(node_);
  }
  NodeRef(NodeRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  NodeRef& operator=(const NodeRef& other) {
    if (other.node_) retain(other.node_);
    Node* old = std::exchange(node_, other.node_);
    if (old) drop(old);
    return *this;
  }
  NodeRef& operator=(NodeRef&& other) noexcept {
    Node* old = std::exchange(node_, std::exchange(other.node_, nullptr));
    if (old) drop(old);
    return *this;
  }
  ~NodeRef() {
    if (node_) drop(node_);
  }

  Node* get() const { return node_; }
  Node* operator->() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  // Gives up the reference without dropping it.
  Node* release() { return std::exchange(node_, nullptr); }

 private:
  explicit NodeRef(Node* node) : node_(node) {}
  Node* node_ = nullptr;
};

}  // namespace ropebench
