// insert: the fast paths for the common case, in front of the general insert.
//
// Most inserts land in a leaf that takes the text without changing shape. Such an insert
// needs no rebuild: only the leaf's text and the leftLength of every Branch where the way
// turned left change. When every node on the way is this rope's alone (the rope was
// handed over), they change in place: the finger (finger.h) finds the leaf without a
// descent when the insert lands where the previous one did, otherwise a descent that
// only looks finds it and records the way for the finger. When some node on the way is
// shared, the path from there down is copied as it is. Everything else goes to the
// general insert (insert_at.h).
#include <cassert>
#include <cstring>
#include <limits>

#include "io/failure.h"
#include "rope/checked.h"
#include "rope/finger.h"
#include "rope/insert_at.h"
#include "rope/leaf_text.h"
#include "rope/memory.h"
#include "rope/nodes.h"
#include "rope/path_stack.h"
#include "rope/rope.h"
#include "rope/rule_counts.h"

namespace ropebench {

namespace {

// The range bound of a finger that has no Branch to bound it on that side.
constexpr std::int64_t kNoBound = std::numeric_limits<std::int64_t>::max();

// Where in a leaf of n bytes that keeps its shape the text goes: rows 1, 3 and 5 of the
// leaf rules, which put it in front, behind, or at p.
std::int32_t offsetInLeaf(std::int32_t p, std::int32_t n) {
  countRule(p <= 0 ? Rule::Row1 : (p >= n ? Rule::Row3 : Rule::Row5));
  return p <= 0 ? 0 : (p >= n ? n : p);
}

// An insert through the finger, when it still holds: every node on the remembered path
// is this rope's alone and the leaf takes the text without changing shape. Returns
// false, having changed nothing, when the descent has to decide.
bool insertAtFinger(Finger& f, const Node* root, std::int32_t position, std::string_view s) {
  Leaf* leaf = f.leaf;
#ifndef NDEBUG
  std::uint32_t headers = root->header | leaf->header;
  for (std::uint32_t i = 0; i < f.depth; ++i)
    headers |= f.path[i]->header;
  assert(headers < 2 * Node::kOneRef && "a finger names a shared node");
#else
  (void)root;
#endif
  const std::int32_t n = leaf->length;
  const std::int32_t m = std::int32_t(s.size());
  if (n + m > MaxLeafLength) return false;
  const std::uint32_t depth = f.depth;
  if (depth > 0 && f.path[depth - 1]->kind() == NodeKind::Branch) {
    const Branch* parent = asBranch(f.path[depth - 1]);
    const Node* sibling = parent->left == leaf ? parent->right : parent->left;
    if (sibling->kind() == NodeKind::Leaf && n + m + asLeaf(sibling)->length <= MaxLeafLength) {
      return false;  // the sibling-merge rule applies
    }
  }
  const std::int32_t p = position - f.start;
  writeIntoLeaf(leaf, offsetInLeaf(p, n), s);
  Branch* const* turns = f.turnedLeft;
  const std::uint32_t count = f.leftTurns;
  for (std::uint32_t i = 0; i < count; ++i)
    turns[i]->leftLength += m;
  if (f.to != kNoBound) f.to += m;
  return true;
}

[[gnu::noinline]] void rememberPath(Finger*& finger, Node* const* levels, std::size_t depth,
                                    Leaf* leaf, std::int64_t from, std::int64_t to,
                                    std::int32_t start) {
  if (depth > Finger::kLevels) {
    if (finger) finger->leaf = nullptr;
    return;
  }
  if (!finger) finger = new Finger;  // the rope owns it from here
  Finger& f = *finger;
  f.leaf = leaf;
  f.from = from;
  f.to = to;
  f.start = start;
  f.depth = std::uint32_t(depth);
  f.leftTurns = 0;
  for (std::size_t i = 0; i < depth; ++i) {
    f.path[i] = untagged(levels[i]);
    if (turnedLeft(levels[i])) f.turnedLeft[f.leftTurns++] = asBranch(f.path[i]);
  }
}

// The same case with some node on the way shared: every level keeps its shape, so the
// levels from the first shared node down are copied as they are (a Branch's leftLength
// grows by the text's length where the way turned left) around a new leaf, and the
// unique levels above are updated in place. Built from the leaf up, so that a failing
// allocation leaves nothing half linked.
void copySharedPath(NodeRef& root, Node* const* levels, std::size_t depth, Leaf* leaf,
                    std::int32_t p, std::string_view text) {
  const std::int32_t m = std::int32_t(text.size());
  auto nodeAt = [&](std::size_t i) -> Node* { return i < depth ? untagged(levels[i]) : leaf; };
  std::size_t firstShared = 0;
  while (!nodeAt(firstShared)->isShared())
    ++firstShared;

  const std::int32_t n = leaf->length;
  NodeRef copy =
      rewriteLeaf(NodeRef::share(leaf), offsetInLeaf(p, n), text, true, Bytes::Borrowable);
  for (std::size_t i = depth; i-- > firstShared;) {
    Node* old = untagged(levels[i]);
    if (old->kind() == NodeKind::Unary) {
      copy = makeUnary(std::move(copy));
    } else if (turnedLeft(levels[i])) {
      const Branch* b = asBranch(old);
      copy = makeBranchWithLength(b->leftLength + m, std::move(copy), NodeRef::share(b->right));
    } else {
      const Branch* b = asBranch(old);
      copy = makeBranchWithLength(b->leftLength, NodeRef::share(b->left), std::move(copy));
    }
  }

  if (firstShared == 0) {
    root = std::move(copy);  // drops this rope's reference to the old root
    return;
  }
  for (std::size_t i = 0; i < firstShared; ++i) {
    if (turnedLeft(levels[i])) asBranch(untagged(levels[i]))->leftLength += m;
  }
  Node* parent = untagged(levels[firstShared - 1]);
  Node*& slot = parent->kind() == NodeKind::Unary     ? asUnary(parent)->child
                : turnedLeft(levels[firstShared - 1]) ? asBranch(parent)->left
                                                      : asBranch(parent)->right;
  drop(std::exchange(slot, copy.release()));  // the unique parent's reference to the old node
}

}  // namespace

Rope insert(Rope rope, std::int32_t position, std::string_view text) {
  if (text.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
    raise(Failure::fail("Sequence.length"));
  }
  const std::int32_t m = std::int32_t(text.size());
  // Every length computed below is at most the new document length, so once this sum
  // fits, none of the later sums can fail half-way through a rebuild.
  const std::int32_t newLength = checkedAdd(rope.length_, m);

  if (Finger* f = rope.finger_; f != nullptr && f->leaf != nullptr && position >= f->from &&
                                position < f->to &&
                                insertAtFinger(*f, rope.root_.get(), position, text)) {
    rope.length_ = newLength;
    return rope;
  }

  // The common case without a finger: every node on the way is this rope's alone and
  // the leaf takes the text without changing shape. The descent only looks; nothing
  // changes until the leaf is known to qualify. Its state stays in plain locals, so the
  // loop runs in registers.
  constexpr std::size_t kFastDepth = Finger::kLevels;
  Node* levels[kFastDepth];
  std::size_t depth = 0;
  Node* node = rope.root_.get();
  std::uint32_t headers = node->header;  // any shared node sets a bit above kOneRef
  std::int32_t p = position;
  std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = kNoBound;
  std::int32_t start = 0;
  for (bool descending = true; descending && depth < kFastDepth;) {
    switch (node->kind()) {
      case NodeKind::Branch: {
        Branch* b = asBranch(node);
        const std::int32_t k = b->leftLength;
        const bool left = p < k;
        levels[depth++] = tagged(b, left);
        if (left) {
          to = std::int64_t(start) + k;
          node = b->left;
        } else {
          p -= k;  // p >= leftLength >= 0: stays in range
          start += k;
          from = start;
          node = b->right;
        }
        headers |= node->header;
        break;
      }
      case NodeKind::Unary:
        levels[depth++] = node;
        node = asUnary(node)->child;
        headers |= node->header;
        break;
      default:
        descending = false;  // a leaf, or not a finished node: the general path reports it
        break;
    }
  }

  if (node->kind() == NodeKind::Leaf) {
    Leaf* leaf = asLeaf(node);
    const std::int32_t n = leaf->length;
    bool keepsShape = n + m <= MaxLeafLength;
    if (keepsShape && depth > 0 && untagged(levels[depth - 1])->kind() == NodeKind::Branch) {
      // The sibling-merge test of the Branch right above the leaf.
      const Branch* parent = asBranch(untagged(levels[depth - 1]));
      const Node* sibling = turnedLeft(levels[depth - 1]) ? parent->right : parent->left;
      keepsShape =
          sibling->kind() != NodeKind::Leaf || n + m + asLeaf(sibling)->length > MaxLeafLength;
    }
    if (keepsShape && headers < 2 * Node::kOneRef) {
      writeIntoLeaf(leaf, offsetInLeaf(p, n), text);
      for (std::size_t i = 0; i < depth; ++i) {
        if (turnedLeft(levels[i])) asBranch(untagged(levels[i]))->leftLength += m;
      }
      if (to != kNoBound) to += m;
      rememberPath(rope.finger_, levels, depth, leaf, from, to, start);
      rope.length_ = newLength;
      return rope;
    }
    if (keepsShape) {
      copySharedPath(rope.root_, levels, depth, leaf, p, text);
      if (rope.finger_) rope.finger_->leaf = nullptr;
      rope.length_ = newLength;
      return rope;
    }
  }

  if (rope.finger_) rope.finger_->leaf = nullptr;  // the rebuild may free what it names
  Rope result(finishRoot(insertAt(std::move(rope.root_), text, position)), newLength);
  std::swap(result.finger_, rope.finger_);
  return result;
}

}  // namespace ropebench
