// The general insert (edit_at.h): the descent to the leaf, and the join of each level
// on the way back up, rebuilt in place where the node is unique.
#include "rope/internal/edit_at.h"

#include <algorithm>

#include "io/failure.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/checked.h"
#include "rope/internal/leaf_rules.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/nodes.h"
#include "rope/internal/path_copy.h"
#include "rope/internal/path_stack.h"
#include "rope/internal/rebalance.h"
#include "rope/internal/rules.h"

namespace ropebench {

namespace {

// The sibling-merge test: two leaves side by side that fit into one.
bool mergeable(const Node* first, const Node* second) {
  bool merges = first->kind() == NodeKind::Leaf && second->kind() == NodeKind::Leaf &&
                checkedAdd(asLeaf(first)->length, asLeaf(second)->length) <= MaxLeafLength;
  if (merges) countRule(Rule::SiblingMerge);
  return merges;
}

// Each join rebuilds one level from the result of the level below, and tells whether the
// level stayed: a unique node rebuilt in its own memory as itself over its children. `unique`:
// nobody else sees the node, its on-path child reference was handed down and it may be reused.
// `owned`: this insert holds one reference to the node (its parent is unique), dropped
// once the level is rebuilt.
//
// A unique node is rebuilt in its own memory wherever the new node has its kind and its
// unchanged child: the copied path of SameShape, in mode Grown the rows U3, GL4 and GR4
// that every level above the absorbing rule meets, and in mode Shrunk SL5 and SR4 (the
// same Unary or Branch over the new child, its leftLength already right).

// Whether a unique Branch stays itself over the new child and the old sibling: SameShape
// without a sibling merge, or the row GL4 / GR4 (`grown`), SL5 / SR4 (`shrunk`) of the
// level's mode, which the row is counted as.
bool branchStays(const EditResult& r, bool merges, Rule grown, Rule shrunk, Rule shrunkRow) {
  switch (r.mode) {
    case Mode::SameShape:
      return !merges;
    case Mode::Grown:
      if (!r.isNode()) return false;
      countRule(grown);
      return true;
    case Mode::Shrunk:
      if (shrunkRow != shrunk) return false;
      countRule(shrunk);
      return true;
    case Mode::Emptied:
      return false;
  }
  return false;
}

// The level above an emptied subtree keeps only its other side, padded to the depth the
// Branch had, so that the shrinking rules above can take the level back out; an empty
// other side (the empty last leaf of a first long insert) leaves nothing, and the level
// above drops this one in turn.
void keepOnly(NodeRef sibling, EditResult& r) {
  if (sibling->kind() == NodeKind::Leaf && asLeaf(sibling.get())->length == 0) return;
  countRule(Rule::DropEmptied);
  r.setNode(Mode::Shrunk, makeUnary(std::move(sibling)));
}

// The sibling merge. After an erase the merged leaf is padded like any subtree that lost
// a level, so that the shrinking rules above can take the level back out at the top.
NodeRef merged(NodeRef first, NodeRef second, bool erasing) {
  NodeRef leaf = mergeLeaves(std::move(first), std::move(second));
  if (!erasing) return leaf;
  countRule(Rule::EraseMerge);
  return makeUnary(std::move(leaf));
}

bool joinUnary(Node* node, bool unique, bool owned, EditResult& r) {
  if (r.mode == Mode::Emptied) {  // nothing left below: the Unary goes too
    if (unique) {
      freeShell(node);
    } else if (owned) {
      drop(node);
    }
    return false;
  }
  if (unique) {
    if (r.mode == Mode::Grown && !r.isNode()) {
      freeShell(node);
      growUnary(r);
      return false;
    }
    if (r.mode == Mode::Grown) countRule(Rule::U3);
    asUnary(node)->child = r.parts[0].release();
    r.setNode(r.mode, NodeRef::adopt(node));
    return true;
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  if (r.mode == Mode::Grown) {
    growUnary(r);
    return false;
  }
  r.setNode(r.mode, makeUnary(std::move(r.parts[0])));
  return false;
}

bool joinLeft(Branch* node, bool unique, bool owned, EditResult& r, std::int32_t m, bool erasing) {
  if (unique) {
    NodeRef right = NodeRef::adopt(node->right);
    const Node* changed = r.parts[0].get();
    const bool merges = r.mode == Mode::SameShape && mergeable(changed, right.get());
    const Rule shrunkRow =
        r.mode == Mode::Shrunk ? shrinkLeftRow(changed, right.get()) : Rule::Count;
    if (branchStays(r, merges, Rule::GL4, Rule::SL5, shrunkRow)) {
      node->left = r.parts[0].release();  // leftLength was bumped on the way down
      right.release();
      r.setNode(r.mode, NodeRef::adopt(node));
      return true;
    }
    const std::int32_t leftLength = node->leftLength;  // bumped on the way down
    freeShell(node);
    if (r.mode == Mode::SameShape) {
      r.setNode(Mode::Shrunk, merged(std::move(r.parts[0]), std::move(right), erasing));
    } else if (r.mode == Mode::Grown) {
      growLeft(r, std::move(right), leftLength);
    } else if (r.mode == Mode::Shrunk) {
      r.setNode(Mode::Shrunk, shrinkLeft(std::move(r.parts[0]), std::move(right), leftLength));
    } else {
      keepOnly(std::move(right), r);
    }
    return false;
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  NodeRef right = NodeRef::share(node->right);
  if (r.mode == Mode::SameShape) {
    if (mergeable(r.parts[0].get(), right.get())) {
      r.setNode(Mode::Shrunk, merged(std::move(r.parts[0]), std::move(right), erasing));
    } else {
      r.setNode(Mode::SameShape, makeBranchWithLength(checkedAdd(node->leftLength, m),
                                                      std::move(r.parts[0]), std::move(right)));
    }
  } else if (r.mode == Mode::Grown) {
    growLeft(r, std::move(right), checkedAdd(node->leftLength, m));
  } else if (r.mode == Mode::Shrunk) {
    r.setNode(Mode::Shrunk,
              shrinkLeft(std::move(r.parts[0]), std::move(right), checkedAdd(node->leftLength, m)));
  } else {
    keepOnly(std::move(right), r);
  }
  return false;
}

bool joinRight(Branch* node, bool unique, bool owned, EditResult& r, bool erasing) {
  if (unique) {
    NodeRef left = NodeRef::adopt(node->left);
    const Node* changed = r.parts[0].get();
    const bool merges = r.mode == Mode::SameShape && mergeable(left.get(), changed);
    const Rule shrunkRow =
        r.mode == Mode::Shrunk ? shrinkRightRow(left.get(), changed) : Rule::Count;
    if (branchStays(r, merges, Rule::GR4, Rule::SR4, shrunkRow)) {
      node->right = r.parts[0].release();
      left.release();
      r.setNode(r.mode, NodeRef::adopt(node));
      return true;
    }
    const std::int32_t leftLength = node->leftLength;
    freeShell(node);
    if (r.mode == Mode::SameShape) {
      r.setNode(Mode::Shrunk, merged(std::move(left), std::move(r.parts[0]), erasing));
    } else if (r.mode == Mode::Grown) {
      growRight(std::move(left), r, leftLength);
    } else if (r.mode == Mode::Shrunk) {
      r.setNode(Mode::Shrunk, shrinkRight(std::move(left), std::move(r.parts[0]), leftLength));
    } else {
      keepOnly(std::move(left), r);
    }
    return false;
  }
  NodeRef self = owned ? NodeRef::adopt(node) : NodeRef();
  NodeRef left = NodeRef::share(node->left);
  if (r.mode == Mode::SameShape) {
    if (mergeable(left.get(), r.parts[0].get())) {
      r.setNode(Mode::Shrunk, merged(std::move(left), std::move(r.parts[0]), erasing));
    } else {
      r.setNode(Mode::SameShape,
                makeBranchWithLength(node->leftLength, std::move(left), std::move(r.parts[0])));
    }
  } else if (r.mode == Mode::Grown) {
    growRight(std::move(left), r, node->leftLength);
  } else if (r.mode == Mode::Shrunk) {
    r.setNode(Mode::Shrunk, shrinkRight(std::move(left), std::move(r.parts[0]), node->leftLength));
  } else {
    keepOnly(std::move(left), r);
  }
  return false;
}

// The join of one level, by its kind and the side the way took: whether it stayed.
[[gnu::always_inline]] inline bool joinLevel(Node* level, bool wentLeft, bool unique, bool owned,
                                             EditResult& r, std::int32_t m, bool erasing) {
  if (level->kind() == NodeKind::Unary) return joinUnary(level, unique, owned, r);
  if (wentLeft) return joinLeft(asBranch(level), unique, owned, r, m, erasing);
  return joinRight(asBranch(level), unique, owned, r, erasing);
}

// The levels of a path not yet handed to their join. If anything raises part-way up (a
// reference count that would overflow, an allocation), they give back what they hold;
// without this a shared tree would keep the reference the path carried and never be
// freed. A unique level owns its shell and its off-path child (its on-path child went
// to the level below). The first shared level holds the one reference its unique parent
// (or the caller) handed down; below it the path owns nothing.
struct PendingLevels {
  const PathStack& path;
  std::size_t count;

  ~PendingLevels() {
    for (std::size_t j = 0; j < count; ++j) {
      Node* level = path.node(j);
      if (!path.unique(j)) {
        drop(level);
        return;
      }
      if (level->kind() == NodeKind::Branch) {
        drop(path.wentLeft(j) ? asBranch(level)->right : asBranch(level)->left);
      }
      freeShell(level);
    }
  }
};

// A unique level rebuilt in its own memory, below unique levels, whose result the rules
// above leave alone: in modes SameShape and Grown every level above keeps its node and
// its child (U3, GL4, GR4, no merge beside a non-leaf), and in mode Shrunk so does every
// Branch above a Branch (SL5, SR4: the rows that change something need a Unary). Those
// levels already hold the right leftLength, written on the way down, so they are skipped:
// returns the level the walk goes on below (0: it ends, r being the root).
std::size_t settledLevels(const PathStack& path, std::size_t i, EditResult& r) {
  std::size_t above = i;
  if (r.mode == Mode::Shrunk) {
    if (r.kind != NodeKind::Branch) return i;
    while (above > 0 && path.node(above - 1)->kind() == NodeKind::Branch)
      --above;
  } else if (r.mode != Mode::Emptied) {
    above = 0;
  }
  if (above == i) return i;
  r.parts[0].release();  // the reference the level above holds in its child slot
  r.setNode(r.mode, NodeRef::adopt(path.node(above)));
  return above;
}

// The way back up from the end of a recorded path: the leaf rules (or the erase) at `node`,
// then the join of every level. The leftLengths of the unique levels where the way turned
// left already count m.
[[gnu::always_inline]] inline EditResult rebuildUp(NodeRef root, const PathStack& path, Node* node,
                                                   std::int32_t p, std::string_view text,
                                                   Bytes bytes, std::int32_t m, bool erasing,
                                                   std::int32_t erased) {
  root.release();  // from here the path carries the reference to the root
  PendingLevels pending{path, path.size()};
  const bool targetOwned = path.empty() || path.unique(path.size() - 1);
  NodeRef target = targetOwned ? NodeRef::adopt(node) : NodeRef::share(node);
  EditResult r = erasing ? eraseFromNode(std::move(target), p, erased)
                         : insertIntoLeaf(std::move(target), text, p, bytes);
  for (std::size_t i = path.size(); i-- > 0;) {
    pending.count = i;
    Node* level = path.node(i);
    const bool owned = i == 0 || path.unique(i - 1);
    // Whether the level was rebuilt in its own memory, as itself over its children.
    const bool stayed = joinLevel(level, path.wentLeft(i), path.unique(i), owned, r, m, erasing);
    if (stayed && i > 0 && path.unique(i - 1)) {
      i = settledLevels(path, i, r);
      if (i == 0) break;
    }
  }
  pending.count = 0;
  return r;
}

// The descent and the way back up shared by insert (text) and erase (one step of the
// `eraseCount` bytes from the position, `erased` of them): m is what the text's length
// changes by, which every leftLength where the way turned left follows.
EditResult editAt(NodeRef root, std::int32_t position, std::string_view text, Bytes bytes,
                  std::int32_t eraseCount, std::int32_t length, std::int32_t& erased) {
  // An erase learns its length change at the end of the descent: its leftLengths are
  // changed then.
  const bool erasing = eraseCount > 0;
  std::int32_t m = erasing ? 0 : std::int32_t(text.size());
  std::int32_t len = length;  // an erase's: the text length of `node`
  PathStack path;
  Node** entries = path.entries();  // the count stays in a local while the loop runs
  std::size_t depth = 0, uniqueLevels = 0, capacity = path.capacity();
  Node* node = root.get();
  bool unique = reusable(node);
  std::int32_t p = position;
  for (;;) {
    NodeKind kind = node->kind();
    if (kind != NodeKind::Branch && kind != NodeKind::Unary) {
      if (kind != NodeKind::Leaf) raiseAuxConstructor();
      break;
    }
    if (erasing && p == 0 && len <= eraseCount) break;  // a subtree it takes whole
    if (depth == capacity) {
      entries = path.grow(depth);
      capacity = path.capacity();
    }
    uniqueLevels += unique;
    if (kind == NodeKind::Branch) {
      Branch* b = asBranch(node);
      const std::int32_t k = b->leftLength;
      const bool left = p < k;
      entries[depth++] = tagged(b, left);
      if (left) {
        if (unique) b->leftLength = checkedAdd(k, m);
        node = b->left;
        len = k;
      } else {
        p = checkedSub(p, k);
        node = b->right;
        len -= k;
      }
    } else {
      entries[depth++] = node;
      node = asUnary(node)->child;
    }
    unique = unique && reusable(node);
  }
  path.setLevels(depth, uniqueLevels);
  if (erasing) {
    erased = p == 0 && len <= eraseCount ? len : std::min(eraseCount, len - p);
    m = -erased;
    for (std::size_t j = 0; j < uniqueLevels; ++j) {
      if (path.wentLeft(j)) asBranch(path.node(j))->leftLength += m;
    }
  }

  return rebuildUp(std::move(root), path, node, p, text, bytes, m, erasing, erased);
}

}  // namespace

EditResult insertAt(NodeRef root, std::string_view text, std::int32_t position, Bytes bytes) {
  std::int32_t unused;
  return editAt(std::move(root), position, text, bytes, 0, 0, unused);
}

EditResult eraseAt(NodeRef root, std::int32_t length, std::int32_t position, std::int32_t count,
                   std::int32_t& erased) {
  return editAt(std::move(root), position, {}, Bytes::Copied, count, length, erased);
}

EditResult insertAlong(NodeRef root, PathStack& path, std::size_t depth, Node* leaf, std::int32_t p,
                       Branch* const* leftTurns, std::uint32_t leftTurnCount, std::string_view text,
                       Bytes bytes) {
  const std::int32_t m = std::int32_t(text.size());
  for (std::uint32_t i = 0; i < leftTurnCount; ++i)
    leftTurns[i]->leftLength += m;  // the caller has checked the new document length
  path.setLevels(depth, depth);
  return rebuildUp(std::move(root), path, leaf, p, text, bytes, m, false, 0);
}

namespace {

// Whether every one of the first `above` levels of a recorded way, in a tree nobody may
// change, would rebuild the same node over r, the result of the level below them. That
// holds for a single node grown (U3, GL4, GR4), for a copy of the same shape above the
// leaf's parent (no sibling merge can fire beside a non-leaf), and for a Branch shrunk
// below Branches only (SL5, SR4: the rows that change something need a Unary).
bool settledShared(const EditResult& r, Node* const* levels, std::size_t above) {
  if (!r.isNode()) return false;
  switch (r.mode) {
    case Mode::Grown:
      return true;
    case Mode::SameShape:
      return r.kind != NodeKind::Leaf;
    case Mode::Shrunk:
      if (r.kind != NodeKind::Branch) return false;
      for (std::size_t i = 0; i < above; ++i) {
        if (untagged(levels[i])->kind() == NodeKind::Unary) return false;
      }
      return true;
    case Mode::Emptied:
      return false;
  }
  return false;
}

// The way back up from the leaf's result r, along a recorded way in a tree nobody may
// change: the joins of the levels the rules reach, then a copy of the rest as it is, which
// builds the very nodes the joins would. Replaces root; returns the top level's mode.
Mode rebuildSharedUp(NodeRef& root, Node* const* levels, std::size_t depth, EditResult r,
                     std::int32_t m, bool erasing) {
  std::size_t i = depth;
  while (i > 0 && !settledShared(r, levels, i)) {
    Node* const entry = levels[--i];
    joinLevel(untagged(entry), turnedLeft(entry), false, false, r, m, erasing);
  }
  const Mode mode = r.mode;
  if (i == 0) {
    root = finishRoot(std::move(r));
  } else {
    reservePathCopy(i);
    copyPathAround(root, levels, i, 0, r.parts[0].release(), m);
  }
  return mode;
}

}  // namespace

void insertSharedAlong(NodeRef& root, Node* const* levels, std::size_t depth, Node* leaf,
                       std::int32_t p, std::string_view text, Bytes bytes) {
  const std::int32_t m = std::int32_t(text.size());
  rebuildSharedUp(root, levels, depth, insertIntoLeaf(NodeRef::share(leaf), text, p, bytes), m,
                  false);
}

std::int32_t eraseSharedAlong(NodeRef& root, Node* const* levels, std::size_t depth, Node* leaf,
                              std::int32_t p, std::int32_t count, bool& reshaped) {
  const std::int32_t erased = std::min(count, asLeaf(leaf)->length - p);
  const Mode mode = rebuildSharedUp(root, levels, depth,
                                    eraseFromNode(NodeRef::share(leaf), p, erased), -erased, true);
  reshaped = mode != Mode::SameShape;
  return erased;
}

EditResult eraseAlong(NodeRef root, PathStack& path, std::size_t depth, Node* leaf, std::int32_t p,
                      std::int32_t count, std::int32_t& erased) {
  erased = std::min(count, asLeaf(leaf)->length - p);
  Node* const* entries = path.entries();
  for (std::size_t j = 0; j < depth; ++j) {
    if (turnedLeft(entries[j])) asBranch(untagged(entries[j]))->leftLength -= erased;
  }
  path.setLevels(depth, depth);
  return rebuildUp(std::move(root), path, leaf, p, {}, Bytes::Copied, -erased, true, erased);
}

NodeRef finishRoot(EditResult r) {
  auto& [t1, t2, t3] = r.parts;
  switch (r.mode) {
    case Mode::Emptied:
      return emptyLeaf();
    case Mode::SameShape:
      return std::move(t1);
    case Mode::Shrunk:
      // A subtree that an erase dropped leaves its sibling padded, which may already be a
      // Unary: every Unary at the top goes (after an insert there is at most one).
      while (t1->kind() == NodeKind::Unary)
        t1 = takeChild(std::move(t1));
      return std::move(t1);
    case Mode::Grown:
      break;
  }
  if (r.kind == NodeKind::LeafPair) return makeBranch(std::move(t1), std::move(t2));
  if (r.kind == NodeKind::Triple) {
    return makeBranch(makeBranch(std::move(t1), std::move(t2)), makeUnary(std::move(t3)));
  }
  return std::move(t1);
}

}  // namespace ropebench
