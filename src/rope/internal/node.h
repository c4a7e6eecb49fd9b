// Node layout. A finished rope holds three kinds of node; LeafPair and Triple exist only
// as unboxed intermediate results inside one insert (see edit_result.h), so a heap
// node of those kinds means a corrupt rope and every dispatch rejects it.
//
//   Leaf    16 bytes: header, length, bytes
//   Unary   16 bytes: header, child
//   Branch  24 bytes: header, leftLength, left, right
//
// No node stores its total length, height or parent: lengths of whole subtrees come
// from walking the right spine (ropeLength).
#pragma once

#include <cstdint>
#include <string_view>

#include "memory/text_store.h"

namespace ropebench {

enum class NodeKind : std::uint8_t { Leaf, Unary, Branch, LeafPair, Triple };

struct Node {
  // reference count << 9 | summarized << 8 | text store << 3 | kind. One word keeps a Leaf
  // at 16 bytes.
  std::uint32_t header;

  static constexpr std::uint32_t kOneRef = 1u << 9;
  // The top count marks the empty leaf, shared by every empty rope and never written, so
  // that ropes on different threads never write the same node. Other nodes stop one
  // reference below it.
  static constexpr std::uint32_t kImmortal = 0x7FFFFFu << 9;
  static constexpr std::uint32_t kSaturated = kImmortal - kOneRef;
  // Set while the table of subtree summaries may hold one for this node
  // (summary_cache.h), so that forgetting or asking for a node without one skips the
  // table. Written under the table's lock, by the lineage that owns the node.
  static constexpr std::uint32_t kSummarized = 1u << 8;

  NodeKind kind() const { return NodeKind(header & 7u); }
  std::uint32_t refs() const { return header >> 9; }
  bool isShared() const { return header >= 2 * kOneRef; }
  bool summarized() const { return (header & kSummarized) != 0; }
};

struct Leaf : Node {
  std::int32_t length;
  char* bytes;  // written only while the leaf is unshared and its store is pooled

  TextStore store() const { return TextStore((header >> 3) & 31u); }
  void setStore(TextStore store) { header = (header & ~(31u << 3)) | std::uint32_t(store) << 3; }
  // For a leaf that holds its own bytes; a leaf of pieces is read through piece_text.h.
  std::string_view text() const { return {bytes, std::size_t(length)}; }
};

struct Unary : Node {
  Node* child;
};

struct Branch : Node {
  std::int32_t leftLength;
  Node* left;
  Node* right;
};

static_assert(sizeof(Leaf) == 16 && sizeof(Unary) == 16 && sizeof(Branch) == 24);

inline const Leaf* asLeaf(const Node* n) {
  return static_cast<const Leaf*>(n);
}
inline const Unary* asUnary(const Node* n) {
  return static_cast<const Unary*>(n);
}
inline const Branch* asBranch(const Node* n) {
  return static_cast<const Branch*>(n);
}
inline Leaf* asLeaf(Node* n) {
  return static_cast<Leaf*>(n);
}
inline Unary* asUnary(Node* n) {
  return static_cast<Unary*>(n);
}
inline Branch* asBranch(Node* n) {
  return static_cast<Branch*>(n);
}

}  // namespace ropebench
