// Building nodes from the memory layer's blocks, and taking them apart: the last reference
// to a node frees it and lowers its children's counts.
#include "rope/internal/nodes.h"

#include <cstring>
#include <new>

#include "memory/memory.h"
#include "rope/internal/checked.h"
#include "rope/internal/piece_text.h"
#include "rope/internal/summary_cache.h"

namespace ropebench {

namespace {

// Where empty borrowed texts point, so that no leaf ever holds a null pointer.
char noBytes[1] = {0};

// The one empty leaf every empty rope holds. Its count is the immortal one, which retain
// and drop leave alone: it is never freed, never written (it always counts as shared),
// and ropes on different threads may hold it at once.
constinit Leaf theEmptyLeaf{{Node::kImmortal | std::uint32_t(NodeKind::Leaf)}, 0, noBytes};

}  // namespace

void raiseOverflow() {
  raise(FailureKind::Overflow);
}
void raiseAuxConstructor() {
  raise(FailureKind::AuxConstructor);
}

void retainSaturated(const Node* node) {
  if (node->header < Node::kImmortal) raiseOverflow();
}

NodeRef emptyLeaf() {
  return NodeRef::share(&theEmptyLeaf);
}

NodeRef makeBorrowedLeaf(std::string_view text) {
  // Borrowed bytes are never written: the store says so, and writers check the store.
  char* bytes = text.data() != nullptr ? const_cast<char*>(text.data()) : noBytes;
  return NodeRef::adopt(new (allocateSmallNode())
                            Leaf{{newHeader(NodeKind::Leaf)}, std::int32_t(text.size()), bytes});
}

NodeRef makeOwnedLeaf(std::string_view a, std::string_view b, std::string_view c) {
  std::int32_t length = checkedAdd(checkedAdd(std::int32_t(a.size()), std::int32_t(b.size())),
                                   std::int32_t(c.size()));
  if (length == 0) return makeBorrowedLeaf({});  // nothing to own
  TextStore store;
  char* bytes = allocateText(length, store);
  char* end = bytes;
  for (std::string_view part : {a, b, c}) {
    if (part.empty()) continue;  // an empty view may hold no pointer at all
    std::memcpy(end, part.data(), part.size());
    end += part.size();
  }
  return NodeRef::adopt(new (allocateLeafFor(bytes, store))
                            Leaf{{newHeader(NodeKind::Leaf, store)}, length, bytes});
}

NodeRef makeEmptyOwnedLeaf(std::int32_t capacity) {
  TextStore store;
  char* bytes = allocateText(capacity, store);
  return NodeRef::adopt(new (allocateLeafFor(bytes, store))
                            Leaf{{newHeader(NodeKind::Leaf, store)}, 0, bytes});
}

NodeRef makeUnary(NodeRef child) {
  return NodeRef::adopt(new (allocateSmallNode())
                            Unary{{newHeader(NodeKind::Unary)}, child.release()});
}

NodeRef makeBranchWithLength(std::int32_t leftLength, NodeRef left, NodeRef right) {
  void* storage = allocateBranchNode();
  return NodeRef::adopt(new (storage) Branch{
      {newHeader(NodeKind::Branch)}, leftLength, left.release(), right.release()});
}

NodeRef makeBranch(NodeRef left, NodeRef right) {
  std::int32_t leftLength = ropeLength(left.get());
  return makeBranchWithLength(leftLength, std::move(left), std::move(right));
}

std::int32_t ropeLength(const Node* node) {
  std::int32_t total = 0;
  for (;;) {
    switch (node->kind()) {
      case NodeKind::Leaf:
        return checkedAdd(total, asLeaf(node)->length);
      case NodeKind::Unary:
        node = asUnary(node)->child;
        break;
      case NodeKind::Branch:
        total = checkedAdd(total, asBranch(node)->leftLength);
        node = asBranch(node)->right;
        break;
      default:
        raiseAuxConstructor();
    }
  }
}

void freeShell(Node* node) {
  forgetSummary(node);
  if (node->kind() == NodeKind::Branch) {
    releaseBranchNode(node);
  } else {
    releaseSmallNode(node);
  }
}

NodeRef takeChild(NodeRef unary) {
  Node* child = asUnary(unary.get())->child;
  if (unary->isShared()) return NodeRef::share(child);
  freeShell(unary.release());
  return NodeRef::adopt(child);
}

std::pair<NodeRef, NodeRef> takeChildren(NodeRef branch) {
  Branch* b = asBranch(branch.get());
  if (branch->isShared()) return {NodeRef::share(b->left), NodeRef::share(b->right)};
  std::pair<NodeRef, NodeRef> children{NodeRef::adopt(b->left), NodeRef::adopt(b->right)};
  freeShell(branch.release());
  return children;
}

void destroyNode(Node* node) {
  // A loop, not a recursion, along the one child whose count also reaches zero: dropping
  // a version's path frees one node per level and only lowers the count of each sibling.
  // Only where both children die (a whole subtree going) does one of them need a call.
  for (;;) {
    forgetSummary(node);
    switch (node->kind()) {
      case NodeKind::Leaf: {
        Leaf* leaf = asLeaf(node);
        releaseLeafText(leaf);
        releaseSmallNode(leaf);
        return;
      }
      case NodeKind::Unary: {
        Node* child = asUnary(node)->child;
        releaseSmallNode(node);
        if (!dropWasLast(child)) return;
        node = child;
        break;
      }
      case NodeKind::Branch: {
        Node* left = asBranch(node)->left;
        Node* right = asBranch(node)->right;
        releaseBranchNode(node);
        const bool leftDies = dropWasLast(left);
        const bool rightDies = dropWasLast(right);
        if (leftDies && rightDies) destroyNode(left);
        if (!leftDies && !rightDies) return;
        node = rightDies ? right : left;
        break;
      }
      default:
        freeShell(node);
        return;
    }
  }
}

}  // namespace ropebench
