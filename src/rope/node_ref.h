// Ownership of nodes: NodeRef holds one counted reference. Copying a NodeRef shares the
// node, moving hands the reference over, and dropping the last reference frees the node
// and releases its children. Counts are plain integers, not atomics: see rope.h.
#pragma once

#include <utility>

#include "rope/node.h"

namespace ropebench {

// Frees a node whose count has reached zero, releasing what it references.
void destroyNode(Node* node);
// Raises Overflow when one more reference would not fit the count.
void checkShareable(const Node* node);

inline void retain(Node* node) {
  if (node->header >= ~0u - Node::kOneRef) checkShareable(node);
  node->header += Node::kOneRef;
}
inline void drop(Node* node) {
  node->header -= Node::kOneRef;
  if (node->header < Node::kOneRef) destroyNode(node);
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
