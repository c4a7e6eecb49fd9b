// Building and taking apart nodes. Every function that receives a NodeRef by value
// consumes that reference; every NodeRef returned is a new reference for the caller.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "memory/memory.h"
#include "rope/internal/node_ref.h"

namespace ropebench {

// The header of a node just built: one reference, its kind and (for a leaf) its store.
constexpr std::uint32_t newHeader(NodeKind kind, TextStore store = TextStore::Borrowed) {
  return Node::kOneRef | std::uint32_t(store) << 3 | std::uint32_t(kind);
}

// The node of a new leaf whose text is already allocated. Should there be none, the text
// goes back, so that no text is left without a leaf to hold it.
inline void* allocateLeafFor(char* bytes, TextStore store) {
  try {
    return allocateSmallNode();
  } catch (...) {
    releaseText(bytes, store);
    throw;
  }
}

// The empty rope's leaf, shared by every empty rope and never written.
NodeRef emptyLeaf();
// A leaf over bytes that outlive every rope; they are never copied or written.
NodeRef makeBorrowedLeaf(std::string_view text);
// A leaf over a new buffer holding exactly a, then b, then c.
NodeRef makeOwnedLeaf(std::string_view a, std::string_view b = {}, std::string_view c = {});
// An empty leaf over a new buffer of at least `capacity` bytes, for its owner to fill.
NodeRef makeEmptyOwnedLeaf(std::int32_t capacity);
NodeRef makeUnary(NodeRef child);
// A Branch whose leftLength the caller vouches for.
NodeRef makeBranchWithLength(std::int32_t leftLength, NodeRef left, NodeRef right);
// A Branch whose leftLength is ropeLength(left).
NodeRef makeBranch(NodeRef left, NodeRef right);

// Length of a subtree, from its right spine alone.
std::int32_t ropeLength(const Node* node);

// The child of a Unary, and the two children of a Branch. When the caller held the only
// reference, the children are handed over and the emptied node is freed at once, so the
// next node built reuses its memory; otherwise they are shared.
NodeRef takeChild(NodeRef unary);
std::pair<NodeRef, NodeRef> takeChildren(NodeRef branch);

// Frees a node's own memory without touching the references it held: for a node whose
// children were handed over one by one.
void freeShell(Node* node);

[[noreturn]] void raiseAuxConstructor();

}  // namespace ropebench
