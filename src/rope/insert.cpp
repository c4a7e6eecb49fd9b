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
#include <cstring>
#include <limits>

#include "io/failure.h"
#include "rope/checked.h"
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

InsertResult sameShape(NodeRef n) {
  return InsertResult::node(Mode::SameShape, std::move(n));
}
InsertResult shrunk(NodeRef n) {
  return InsertResult::node(Mode::Shrunk, std::move(n));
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

InsertResult joinUnary(Node* node, bool unique, bool owned, InsertResult r) {
  if (unique) {
    if (r.mode == Mode::Grown) {
      freeShell(node);
      return growUnary(std::move(r));
    }
    asUnary(node)->child = r.parts[0].release();
    return InsertResult::node(r.mode, NodeRef::adopt(node));
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  if (r.mode == Mode::Grown) return growUnary(std::move(r));
  return InsertResult::node(r.mode, makeUnary(std::move(r.parts[0])));
}

InsertResult joinLeft(Branch* node, bool unique, bool owned, InsertResult r, std::int32_t m) {
  if (unique) {
    NodeRef right = NodeRef::adopt(node->right);
    if (r.mode == Mode::SameShape && !mergeable(r.parts[0].get(), right.get())) {
      node->left = r.parts[0].release();  // leftLength was bumped on the way down
      right.release();
      return sameShape(NodeRef::adopt(node));
    }
    freeShell(node);
    if (r.mode == Mode::SameShape)
      return shrunk(mergeLeaves(std::move(r.parts[0]), std::move(right)));
    if (r.mode == Mode::Grown) return growLeft(std::move(r), std::move(right));
    return shrunk(shrinkLeft(std::move(r.parts[0]), std::move(right)));
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  NodeRef right = NodeRef::share(node->right);
  switch (r.mode) {
    case Mode::SameShape:
      if (mergeable(r.parts[0].get(), right.get())) {
        return shrunk(mergeLeaves(std::move(r.parts[0]), std::move(right)));
      }
      return sameShape(makeBranchWithLength(checkedAdd(node->leftLength, m), std::move(r.parts[0]),
                                            std::move(right)));
    case Mode::Grown:
      return growLeft(std::move(r), std::move(right));
    case Mode::Shrunk:
      break;
  }
  return shrunk(shrinkLeft(std::move(r.parts[0]), std::move(right)));
}

InsertResult joinRight(Branch* node, bool unique, bool owned, InsertResult r) {
  if (unique) {
    NodeRef left = NodeRef::adopt(node->left);
    if (r.mode == Mode::SameShape && !mergeable(left.get(), r.parts[0].get())) {
      node->right = r.parts[0].release();
      left.release();
      return sameShape(NodeRef::adopt(node));
    }
    freeShell(node);
    if (r.mode == Mode::SameShape)
      return shrunk(mergeLeaves(std::move(left), std::move(r.parts[0])));
    if (r.mode == Mode::Grown) return growRight(std::move(left), std::move(r));
    return shrunk(shrinkRight(std::move(left), std::move(r.parts[0])));
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  NodeRef left = NodeRef::share(node->left);
  switch (r.mode) {
    case Mode::SameShape:
      if (mergeable(left.get(), r.parts[0].get())) {
        return shrunk(mergeLeaves(std::move(left), std::move(r.parts[0])));
      }
      return sameShape(
          makeBranchWithLength(node->leftLength, std::move(left), std::move(r.parts[0])));
    case Mode::Grown:
      return growRight(std::move(left), std::move(r));
    case Mode::Shrunk:
      break;
  }
  return shrunk(shrinkRight(std::move(left), std::move(r.parts[0])));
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
NodeRef insertRebuilding(NodeRef root, std::int32_t position, std::string_view text) {
  const std::int32_t m = std::int32_t(text.size());
  PathStack path;
  Node* node = root.get();
  bool unique = !node->isShared();
  std::int32_t p = position;
  for (;;) {
    NodeKind kind = node->kind();
    if (kind == NodeKind::Branch) {
      Branch* b = asBranch(node);
      const bool left = p < b->leftLength;
      path.push(b, left, unique);
      if (left) {
        if (unique) b->leftLength = checkedAdd(b->leftLength, m);
        node = b->left;
      } else {
        p = checkedSub(p, b->leftLength);
        node = b->right;
      }
    } else if (kind == NodeKind::Unary) {
      path.push(node, false, unique);
      node = asUnary(node)->child;
    } else if (kind == NodeKind::Leaf) {
      break;
    } else {
      raiseAuxConstructor();
    }
    unique = unique && !node->isShared();
  }

  root.release();  // from here the path carries the reference to the root
  Leaf* leaf = asLeaf(node);
  const bool leafOwned = path.empty() || path.unique(path.size() - 1);
  InsertResult r = insertIntoLeaf(leafOwned ? NodeRef::adopt(leaf) : NodeRef::share(leaf), text, p);
  for (std::size_t i = path.size(); i-- > 0;) {
    Node* level = path.node(i);
    const bool owned = i == 0 || path.unique(i - 1);
    if (level->kind() == NodeKind::Unary) {
      r = joinUnary(level, path.unique(i), owned, std::move(r));
    } else if (path.wentLeft(i)) {
      r = joinLeft(asBranch(level), path.unique(i), owned, std::move(r), m);
    } else {
      r = joinRight(asBranch(level), path.unique(i), owned, std::move(r));
    }
  }
  return finishRoot(std::move(r));
}

// Writes s at `at` into a leaf only this insert can see, whose text stays within 1024 bytes.
void writeIntoLeaf(Leaf* leaf, std::int32_t at, std::string_view s) {
  const std::int32_t n = leaf->length;
  const std::int32_t m = std::int32_t(s.size());
  if (n + m > textCapacity(leaf->store())) {
    rewriteInPlace(leaf, at, s, true, Bytes::Borrowable);
    return;
  }
  char* bytes = leaf->bytes;
  if (at < n) std::memmove(bytes + at + m, bytes + at, std::size_t(n - at));
  if (m <= 16) {
    for (std::int32_t i = 0; i < m; ++i)
      bytes[at + i] = s[std::size_t(i)];
  } else {
    std::memcpy(bytes + at, s.data(), s.size());
  }
  leaf->length = n + m;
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

  // The common case first: every node on the way is this rope's alone and the leaf
  // takes the text without changing shape. The descent only looks; nothing changes
  // until the leaf is known to qualify. Levels are kept in plain locals (the side
  // taken in each entry's low bit), so the loop runs in registers.
  constexpr std::size_t kFastDepth = 64;
  Node* levels[kFastDepth];
  std::size_t depth = 0;
  Node* node = rope.root_.get();
  bool unique = !node->isShared();
  std::int32_t p = position;
  while (node->kind() != NodeKind::Leaf && depth < kFastDepth) {
    if (node->kind() == NodeKind::Branch) {
      Branch* b = asBranch(node);
      const bool left = p < b->leftLength;
      levels[depth++] = reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(b) | left);
      if (left) {
        node = b->left;
      } else {
        p -= b->leftLength;  // p >= leftLength >= 0: stays in range
        node = b->right;
      }
    } else if (node->kind() == NodeKind::Unary) {
      levels[depth++] = node;
      node = asUnary(node)->child;
    } else {
      break;  // not a finished node: the general path reports it
    }
    unique = unique && !node->isShared();
  }

  if (unique && node->kind() == NodeKind::Leaf) {
    Leaf* leaf = asLeaf(node);
    const std::int32_t n = leaf->length;
    bool keepsShape = n + m <= MaxLeafLength;
    if (keepsShape && depth > 0) {
      // The sibling-merge test of the Branch right above the leaf.
      auto parentBits = reinterpret_cast<std::uintptr_t>(levels[depth - 1]);
      Node* parent = reinterpret_cast<Node*>(parentBits & ~std::uintptr_t(1));
      if (parent->kind() == NodeKind::Branch) {
        const Node* sibling = (parentBits & 1) ? asBranch(parent)->right : asBranch(parent)->left;
        keepsShape =
            sibling->kind() != NodeKind::Leaf || n + m + asLeaf(sibling)->length > MaxLeafLength;
      }
    }
    if (keepsShape) {
      countRule(p <= 0 ? Rule::Row1 : (p >= n ? Rule::Row3 : Rule::Row5));
      writeIntoLeaf(leaf, p <= 0 ? 0 : (p >= n ? n : p), text);
      for (std::size_t i = 0; i < depth; ++i) {
        auto bits = reinterpret_cast<std::uintptr_t>(levels[i]);
        if (bits & 1) asBranch(reinterpret_cast<Node*>(bits - 1))->leftLength += m;
      }
      rope.length_ = newLength;
      return rope;
    }
  }

  NodeRef root = insertRebuilding(std::move(rope.root_), position, text);
  return Rope(std::move(root), newLength);
}

}  // namespace ropebench
