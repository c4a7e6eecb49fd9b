/*
 * Builds, measures, takes apart and frees the nodes of a rope. The make functions return a node
 * with one reference and move the references they are given into it. The take functions undo one
 * level, and destroyNode releases whatever a dead node still holds. Both end in freeShell, which
 * returns only the node's own block, so children and text must be dealt with first.
 */
#include "rope/nodes.h"

#include <cstring>

#include "rope/checked.h"
#include "rope/memory.h"

namespace ropebench {

namespace {

// Where empty borrowed texts point, so that no leaf ever holds a null pointer.
char noBytes[1] = {0};

// Packs a fresh node's word: kind in the low three bits, store above them, and a reference count
// of one.
constexpr std::uint32_t header(NodeKind kind, TextStore store = TextStore::Borrowed) {
  return Node::kOneRef | std::uint32_t(store) << 3 | std::uint32_t(kind);
}

}  // namespace

void raiseOverflow() {
  raise(FailureKind::Overflow);
}
void raiseAuxConstructor() {
  raise(FailureKind::AuxConstructor);
}

// Raises without looking at the node, because retain calls it only once the count is nearly full.
void checkShareable(const Node*) {
  raiseOverflow();
}

NodeRef makeBorrowedLeaf(std::string_view text) {
  auto* leaf = static_cast<Leaf*>(smallNodePool().allocate());
  leaf->header = header(NodeKind::Leaf);
  leaf->length = std::int32_t(text.size());
  // Borrowed bytes are never written: the store says so, and writers check the store.
  leaf->bytes = text.data() != nullptr ? const_cast<char*>(text.data()) : noBytes;
  return NodeRef::adopt(leaf);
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
  auto* leaf = static_cast<Leaf*>(smallNodePool().allocate());
  leaf->header = header(NodeKind::Leaf, store);
  leaf->length = length;
  leaf->bytes = bytes;
  return NodeRef::adopt(leaf);
}

// The block is allocated before child.release(), so if allocation throws, the NodeRef still owns
// the child and drops it.
NodeRef makeUnary(NodeRef child) {
  auto* unary = static_cast<Unary*>(smallNodePool().allocate());
  unary->header = header(NodeKind::Unary);
  unary->child = child.release();
  return NodeRef::adopt(unary);
}

// leftLength must equal the byte length of left: ropeLength adds it without visiting that side.
NodeRef makeBranchWithLength(std::int32_t leftLength, NodeRef left, NodeRef right) {
  auto* branch = static_cast<Branch*>(branchNodePool().allocate());
  branch->header = header(NodeKind::Branch);
  branch->leftLength = leftLength;
  branch->left = left.release();
  branch->right = right.release();
  return NodeRef::adopt(branch);
}

NodeRef makeBranch(NodeRef left, NodeRef right) {
  // Measured before the call, since left is empty once moved from.
  std::int32_t leftLength = ropeLength(left.get());
  return makeBranchWithLength(leftLength, std::move(left), std::move(right));
}

// Follows the right spine only, so the cost is its depth. A Branch with leftLength 5 over a right
// leaf of 4 bytes gives 5 + 4 = 9.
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
  if (node->kind() == NodeKind::Branch) {
    branchNodePool().release(node);
  } else {
    smallNodePool().release(node);
  }
}

// A shared Unary keeps its child, so the child gains a reference before the parameter drops its
// own. An unshared one hands its reference over, and freeing just the shell leaves the child's
// count unchanged.
NodeRef takeChild(NodeRef unary) {
  Node* child = asUnary(unary.get())->child;
  if (unary->isShared()) return NodeRef::share(child);
  freeShell(unary.release());
  return NodeRef::adopt(child);
}

// Same scheme as takeChild for both sides; the pointers are read out before the shell holding them
// is freed.
std::pair<NodeRef, NodeRef> takeChildren(NodeRef branch) {
  Branch* b = asBranch(branch.get());
  if (branch->isShared()) return {NodeRef::share(b->left), NodeRef::share(b->right)};
  std::pair<NodeRef, NodeRef> children{NodeRef::adopt(b->left), NodeRef::adopt(b->right)};
  freeShell(branch.release());
  return children;
}

// Dropping a child may bring its count to zero and re-enter here, so recursion can go as deep as
// the tree.
void destroyNode(Node* node) {
  switch (node->kind()) {
    case NodeKind::Leaf: {
      Leaf* leaf = asLeaf(node);
      releaseText(leaf->bytes, leaf->store());
      break;
    }
    case NodeKind::Unary:
      drop(asUnary(node)->child);
      break;
    case NodeKind::Branch:
      drop(asBranch(node)->left);
      drop(asBranch(node)->right);
      break;
    default:
      break;
  }
  freeShell(node);
}

}  // namespace ropebench
