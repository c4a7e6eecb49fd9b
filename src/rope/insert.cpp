// Insertion: the descent to a leaf, the leaf rules, and the rebuilding of every level on
// the way back up.
//
// A node that only this insert can see (the rope was handed over and every node above
// it has a single reference) is changed in place: leftLength is bumped on the way down
// and the leaf is rewritten in its own buffer. When that leaf also keeps its shape and
// does not merge with its sibling - the common case - insert is done at the leaf and
// never walks back up. Every other level is rebuilt by the rules below, reusing the
// memory of unique nodes as it frees them and copying shared ones, so a rope that
// anybody else still references never changes.
//
// An allocation failure part-way through a rebuild leaks the handed-over rope; it ends
// the run anyway.
#include <cassert>
#include <cstring>
#include <limits>

#include "io/failure.h"
#include "rope/checked.h"
#include "rope/finger.h"
#include "rope/insert_result.h"
#include "rope/leaf_text.h"
#include "rope/memory.h"
#include "rope/nodes.h"
#include "rope/path_stack.h"
#include "rope/rebalance.h"
#include "rope/rope.h"
#include "rope/rule_counts.h"

namespace ropebench {

namespace {

// The range bound of a finger that has no Branch to bound it on that side.
constexpr std::int64_t kNoBound = std::numeric_limits<std::int64_t>::max();

InsertResult sameShape(NodeRef n) {
  return InsertResult::node(Mode::SameShape, std::move(n));
}
// The leaf rules, rows 1 to 8; the first row whose condition holds decides.
InsertResult insertIntoLeaf(NodeRef leaf, std::string_view s, std::int32_t p) {
  const Leaf* t = asLeaf(leaf.get());
  const std::int32_t n = t->length;
  const std::int32_t m = std::int32_t(s.size());
  const bool fits = checkedAdd(n, m) <= MaxLeafLength;
  if (p <= 0) {
    if (fits) {
      countRule(Rule::Row1);
      return sameShape(rewriteLeaf(std::move(leaf), 0, s, true, Bytes::Borrowable));
    }
    countRule(Rule::Row2);
    return InsertResult::leafPair(makeBorrowedLeaf(s), std::move(leaf));
  }
  if (p >= n) {
    if (fits) {
      countRule(Rule::Row3);
      return sameShape(rewriteLeaf(std::move(leaf), n, s, true, Bytes::Borrowable));
    }
    countRule(Rule::Row4);
    return InsertResult::leafPair(std::move(leaf), makeBorrowedLeaf(s));
  }
  if (fits) {
    countRule(Rule::Row5);
    return sameShape(rewriteLeaf(std::move(leaf), p, s, true, Bytes::Borrowable));
  }
  if (checkedAdd(p, m) <= MaxLeafLength) {
    countRule(Rule::Row6);
    NodeRef b = pieceOf(t, p, n);
    return InsertResult::leafPair(rewriteLeaf(std::move(leaf), p, s, false, Bytes::Borrowable),
                                  std::move(b));
  }
  if (checkedAdd(n - p, m) <= MaxLeafLength) {
    countRule(Rule::Row7);
    NodeRef sb = makeOwnedLeaf(s, t->text().substr(std::size_t(p)));
    return InsertResult::leafPair(rewriteLeaf(std::move(leaf), p, {}, false, Bytes::Copied),
                                  std::move(sb));
  }
  countRule(Rule::Row8);
  NodeRef b = pieceOf(t, p, n);
  NodeRef a = rewriteLeaf(std::move(leaf), p, {}, false, Bytes::Copied);
  return InsertResult::triple(std::move(a), makeBorrowedLeaf(s), std::move(b));
}

// The sibling-merge test: two leaves side by side that fit into one.
bool mergeable(const Node* first, const Node* second) {
  bool merges = first->kind() == NodeKind::Leaf && second->kind() == NodeKind::Leaf &&
                checkedAdd(asLeaf(first)->length, asLeaf(second)->length) <= MaxLeafLength;
  if (merges) countRule(Rule::SiblingMerge);
  return merges;
}

// Each join rebuilds one level from the result of the level below. `unique`: nobody else
// sees the node, its on-path child reference was handed down and it may be reused.
// `owned`: this insert holds one reference to the node (its parent is unique), dropped
// once the level is rebuilt.

void joinUnary(Node* node, bool unique, bool owned, InsertResult& r) {
  if (unique) {
    if (r.mode == Mode::Grown) {
      freeShell(node);
      r = growUnary(std::move(r));
      return;
    }
    asUnary(node)->child = r.parts[0].release();
    r.setNode(r.mode, NodeRef::adopt(node));
    return;
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  if (r.mode == Mode::Grown) {
    r = growUnary(std::move(r));
    return;
  }
  r.setNode(r.mode, makeUnary(std::move(r.parts[0])));
}

void joinLeft(Branch* node, bool unique, bool owned, InsertResult& r, std::int32_t m) {
  if (unique) {
    NodeRef right = NodeRef::adopt(node->right);
    if (r.mode == Mode::SameShape && !mergeable(r.parts[0].get(), right.get())) {
      node->left = r.parts[0].release();  // leftLength was bumped on the way down
      right.release();
      r.setNode(Mode::SameShape, NodeRef::adopt(node));
      return;
    }
    freeShell(node);
    if (r.mode == Mode::SameShape) {
      r.setNode(Mode::Shrunk, mergeLeaves(std::move(r.parts[0]), std::move(right)));
    } else if (r.mode == Mode::Grown) {
      r = growLeft(std::move(r), std::move(right));
    } else {
      r.setNode(Mode::Shrunk, shrinkLeft(std::move(r.parts[0]), std::move(right)));
    }
    return;
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  NodeRef right = NodeRef::share(node->right);
  if (r.mode == Mode::SameShape) {
    if (mergeable(r.parts[0].get(), right.get())) {
      r.setNode(Mode::Shrunk, mergeLeaves(std::move(r.parts[0]), std::move(right)));
    } else {
      r.setNode(Mode::SameShape, makeBranchWithLength(checkedAdd(node->leftLength, m),
                                                      std::move(r.parts[0]), std::move(right)));
    }
  } else if (r.mode == Mode::Grown) {
    r = growLeft(std::move(r), std::move(right));
  } else {
    r.setNode(Mode::Shrunk, shrinkLeft(std::move(r.parts[0]), std::move(right)));
  }
}

void joinRight(Branch* node, bool unique, bool owned, InsertResult& r) {
  if (unique) {
    NodeRef left = NodeRef::adopt(node->left);
    if (r.mode == Mode::SameShape && !mergeable(left.get(), r.parts[0].get())) {
      node->right = r.parts[0].release();
      left.release();
      r.setNode(Mode::SameShape, NodeRef::adopt(node));
      return;
    }
    freeShell(node);
    if (r.mode == Mode::SameShape) {
      r.setNode(Mode::Shrunk, mergeLeaves(std::move(left), std::move(r.parts[0])));
    } else if (r.mode == Mode::Grown) {
      r = growRight(std::move(left), std::move(r));
    } else {
      r.setNode(Mode::Shrunk, shrinkRight(std::move(left), std::move(r.parts[0])));
    }
    return;
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  NodeRef left = NodeRef::share(node->left);
  if (r.mode == Mode::SameShape) {
    if (mergeable(left.get(), r.parts[0].get())) {
      r.setNode(Mode::Shrunk, mergeLeaves(std::move(left), std::move(r.parts[0])));
    } else {
      r.setNode(Mode::SameShape,
                makeBranchWithLength(node->leftLength, std::move(left), std::move(r.parts[0])));
    }
  } else if (r.mode == Mode::Grown) {
    r = growRight(std::move(left), std::move(r));
  } else {
    r.setNode(Mode::Shrunk, shrinkRight(std::move(left), std::move(r.parts[0])));
  }
}

// The only place where the rope gains a level at the top or drops a Unary there.
NodeRef finishRoot(InsertResult r) {
  auto& [t1, t2, t3] = r.parts;
  switch (r.mode) {
    case Mode::SameShape:
      return std::move(t1);
    case Mode::Shrunk:
      return r.kind == NodeKind::Unary ? takeChild(std::move(t1)) : std::move(t1);
    case Mode::Grown:
      break;
  }
  if (r.kind == NodeKind::LeafPair) return makeBranch(std::move(t1), std::move(t2));
  if (r.kind == NodeKind::Triple) {
    return makeBranch(makeBranch(std::move(t1), std::move(t2)), makeUnary(std::move(t3)));
  }
  return std::move(t1);
}

// The general insert: descends recording the path, then rebuilds every level by the
// rules. Consumes the reference `root` and returns the new root.
[[gnu::noinline]] NodeRef insertRebuilding(NodeRef root, std::int32_t position,
                                           std::string_view text) {
  const std::int32_t m = std::int32_t(text.size());
  PathStack path;
  Node** entries = path.entries();  // the count stays in a local while the loop runs
  std::size_t depth = 0, uniqueLevels = 0, capacity = path.capacity();
  Node* node = root.get();
  bool unique = !node->isShared();
  std::int32_t p = position;
  for (;;) {
    NodeKind kind = node->kind();
    if (kind != NodeKind::Branch && kind != NodeKind::Unary) {
      if (kind != NodeKind::Leaf) raiseAuxConstructor();
      break;
    }
    if (depth == capacity) {
      entries = path.grow(depth);
      capacity = path.capacity();
    }
    uniqueLevels += unique;
    if (kind == NodeKind::Branch) {
      Branch* b = asBranch(node);
      const bool left = p < b->leftLength;
      entries[depth++] = PathStack::tag(b, left);
      if (left) {
        if (unique) b->leftLength = checkedAdd(b->leftLength, m);
        node = b->left;
      } else {
        p = checkedSub(p, b->leftLength);
        node = b->right;
      }
    } else {
      entries[depth++] = node;
      node = asUnary(node)->child;
    }
    unique = unique && !node->isShared();
  }
  path.setLevels(depth, uniqueLevels);

  root.release();  // from here the path carries the reference to the root
  Leaf* leaf = asLeaf(node);
  const bool leafOwned = path.empty() || path.unique(path.size() - 1);
  InsertResult r = insertIntoLeaf(leafOwned ? NodeRef::adopt(leaf) : NodeRef::share(leaf), text, p);
  for (std::size_t i = path.size(); i-- > 0;) {
    Node* level = path.node(i);
    const bool owned = i == 0 || path.unique(i - 1);
    if (level->kind() == NodeKind::Unary) {
      joinUnary(level, path.unique(i), owned, r);
    } else if (path.wentLeft(i)) {
      joinLeft(asBranch(level), path.unique(i), owned, r, m);
    } else {
      joinRight(asBranch(level), path.unique(i), owned, r);
    }
  }
  return finishRoot(std::move(r));
}

// Copies up to 16 bytes with at most four moves, the way small copies are done inline:
// two overlapping pieces cover every length of their range. Most inserts are one to
// three bytes.
inline void copySmall(char* to, const char* from, std::int32_t m) {
  if (m >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + m - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + m - 8, &tail, 8);
  } else if (m >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + m - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + m - 4, &tail, 4);
  } else if (m >= 2) {
    std::uint16_t head, tail;
    std::memcpy(&head, from, 2);
    std::memcpy(&tail, from + m - 2, 2);
    std::memcpy(to, &head, 2);
    std::memcpy(to + m - 2, &tail, 2);
  } else if (m == 1) {
    *to = *from;
  }
}

// Writes s at `at` into a leaf only this insert can see, whose text stays within 1024 bytes.
[[gnu::always_inline]] inline void writeIntoLeaf(Leaf* leaf, std::int32_t at, std::string_view s) {
  const std::int32_t n = leaf->length;
  const std::int32_t m = std::int32_t(s.size());
  if (n + m > textCapacity(leaf->store())) {
    rewriteInPlace(leaf, at, s, true, Bytes::Borrowable);
    return;
  }
  char* bytes = leaf->bytes;
  if (at < n) std::memmove(bytes + at + m, bytes + at, std::size_t(n - at));
  if (m <= 16) {
    copySmall(bytes + at, s.data(), m);
  } else {
    std::memcpy(bytes + at, s.data(), s.size());
  }
  leaf->length = n + m;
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
  countRule(p <= 0 ? Rule::Row1 : (p >= n ? Rule::Row3 : Rule::Row5));
  writeIntoLeaf(leaf, p <= 0 ? 0 : (p >= n ? n : p), s);
  Branch* const* turns = f.turnedLeft;
  const std::uint32_t count = f.leftTurns;
  for (std::uint32_t i = 0; i < count; ++i)
    turns[i]->leftLength += m;
  if (f.to != kNoBound) f.to += m;
  return true;
}

// Entries of the fast descent: a node's address with the side taken in its low bit.
Node* untagged(Node* entry) {
  return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(entry) & ~std::uintptr_t(1));
}
bool turnedLeft(Node* entry) {
  return reinterpret_cast<std::uintptr_t>(entry) & 1;
}

[[gnu::noinline]] void rememberPath(std::unique_ptr<Finger>& finger, Node* const* levels,
                                    std::size_t depth, Leaf* leaf, std::int64_t from,
                                    std::int64_t to, std::int32_t start) {
  if (depth > Finger::kLevels) {
    if (finger) finger->leaf = nullptr;
    return;
  }
  if (!finger) finger = std::make_unique<Finger>();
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

}  // namespace

Rope insert(Rope rope, std::int32_t position, std::string_view text) {
  if (text.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
    raise(Failure::fail("Sequence.length"));
  }
  const std::int32_t m = std::int32_t(text.size());
  // Every length computed below is at most the new document length, so once this sum
  // fits, none of the later sums can fail half-way through a rebuild.
  const std::int32_t newLength = checkedAdd(rope.length_, m);

  // A shared root means every level is copied: straight to the general path.
  if (rope.root_->isShared()) {
    Rope result(insertRebuilding(std::move(rope.root_), position, text), newLength);
    result.finger_ = std::move(rope.finger_);
    if (result.finger_) result.finger_->leaf = nullptr;
    return result;
  }

  if (Finger* f = rope.finger_.get(); f != nullptr && f->leaf != nullptr && position >= f->from &&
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
        levels[depth++] = reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(b) | left);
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

  if (headers < 2 * Node::kOneRef && node->kind() == NodeKind::Leaf) {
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
    if (keepsShape) {
      countRule(p <= 0 ? Rule::Row1 : (p >= n ? Rule::Row3 : Rule::Row5));
      writeIntoLeaf(leaf, p <= 0 ? 0 : (p >= n ? n : p), text);
      for (std::size_t i = 0; i < depth; ++i) {
        if (turnedLeft(levels[i])) asBranch(untagged(levels[i]))->leftLength += m;
      }
      if (to != kNoBound) to += m;
      rememberPath(rope.finger_, levels, depth, leaf, from, to, start);
      rope.length_ = newLength;
      return rope;
    }
  }

  if (rope.finger_) rope.finger_->leaf = nullptr;  // the rebuild may free what it names
  Rope result(insertRebuilding(std::move(rope.root_), position, text), newLength);
  result.finger_ = std::move(rope.finger_);
  return result;
}

}  // namespace ropebench
