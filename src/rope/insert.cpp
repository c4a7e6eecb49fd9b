// insert beyond the finger's inline case (rope.h): the other fast paths, in front of the
// general insert.
//
// Most inserts land in a leaf that takes the text without changing shape. Such an insert
// needs no rebuild: only the leaf's text and the leftLength of every Branch where the way
// turned left change. When every node on the way is this rope's alone (the rope was
// handed over), they change in place: the finger (finger.h) finds the leaf without a
// descent when the insert lands where the previous one did (here only when its buffer
// must grow), otherwise a descent that only looks finds it and records the way for the
// finger. When some node on the way is shared, the path from there down is copied as it
// is. Everything else goes to the general insert (edit_at.h). The finger's nodes are
// sealed before any descent, so every descent sees exact lengths and contiguous texts.
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "io/failure.h"
#include "memory/memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/checked.h"
#include "rope/internal/edit_at.h"
#include "rope/internal/finger_descent.h"
#include "rope/internal/gap_buffer.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/nodes.h"
#include "rope/internal/path_copy.h"
#include "rope/internal/path_stack.h"
#include "rope/internal/rules.h"
#include "rope/internal/summary_cache.h"
#include "rope/rope.h"

namespace ropebench {

namespace {

// Where in a leaf of n bytes that keeps its shape the text goes: rows 1, 3 and 5 of the
// leaf rules, which put it in front, behind, or at p.
std::int32_t offsetInLeaf(std::int32_t p, std::int32_t n) {
  return p <= 0 ? 0 : (p >= n ? n : p);
}

// An insert into the finger's leaf that keeps its shape, in the buffer as it is or in a
// larger one. An empty text leaves the leaf as it is.
void writeAtFinger(Finger& f, std::int32_t at, std::string_view s, Bytes bytes) {
  if (s.empty()) return;
  if (std::int32_t(s.size()) <= f.limit - f.length) {
    writeAtGap(f, at, s);
  } else {
    regrowAtFinger(f, at, s, bytes);
  }
}

// The shape-keeping insert with some node on the way shared: the path from the first
// shared node down is copied around a new leaf (path_copy.h).
void copySharedPath(NodeRef& root, Node* const* levels, std::size_t depth, std::size_t firstShared,
                    Leaf* leaf, std::int32_t p, std::string_view text, Bytes bytes,
                    OldBytes oldBytes) {
  const std::int32_t m = std::int32_t(text.size());
  reservePathCopy(depth - firstShared);
  countLeafRow(p, leaf->length);
  const std::int32_t at = offsetInLeaf(p, leaf->length);
  Node* top = m > 0 ? newLeafWith(leaf, at, text, bytes, oldBytes)
                    : rewriteLeaf(NodeRef::share(leaf), at, text, true, bytes).release();
  copyPathAround(root, levels, depth, firstShared, top, m);
}

// Whether the leaf at the end of the path takes m more bytes without changing shape: it
// stays within 1024 bytes and the sibling-merge test of the Branch right above it fails.
bool keepsShape(const Leaf* leaf, Node* const* levels, std::size_t depth, std::int32_t m) {
  const std::int32_t length = leaf->length + m;
  return length <= MaxLeafLength && !mergesWithSibling(length, levels, depth);
}

}  // namespace

// The insert paths that need the inside of a Rope.
struct RopeInserter {
  // The general insert, for every case the fast paths leave.
  [[gnu::noinline]] static void rebuild(Rope& rope, std::int32_t position, std::string_view text,
                                        Bytes bytes, std::int32_t newLength) {
    if (rope.finger_) forgetFinger(*rope.finger_);  // the rebuild may free what it names
    forgetSummariesOnWay(rope.root_.get(), position);
    rope.root_ = finishRoot(insertAt(std::move(rope.root_), text, position, bytes));
    rope.length_ = newLength;
  }

  // The same along the way the finger's descent recorded, every node on it this rope's
  // alone: the general insert without a second descent.
  [[gnu::noinline]] static void rebuildAlong(Rope& rope, std::int32_t position, PathStack& path,
                                             std::size_t depth, Node* leaf, std::int32_t p,
                                             Branch* const* leftTurns, std::uint32_t leftTurnCount,
                                             std::string_view text, Bytes bytes,
                                             std::int32_t newLength) {
    forgetSummariesOnWay(rope.root_.get(), position);  // before the leftLengths change
    rope.root_ = finishRoot(insertAlong(std::move(rope.root_), path, depth, leaf, p, leftTurns,
                                        leftTurnCount, text, bytes));
    rope.length_ = newLength;
  }

  // An insert into a rope whose root is shared (a version kept, as in an undo history),
  // or into any rope in the path-copying build: nothing may change in place and no finger
  // can be kept, so the descent records only the way.
  [[gnu::noinline]] static void insertCopying(Rope& rope, std::int32_t position,
                                              std::string_view text, Bytes bytes,
                                              std::int32_t newLength) {
    PathStack path;
    const auto [node, depth, p, headersBelowRoot] = recordWay(path, rope.root_.get(), position);
    Node** levels = path.entries();
    if (node->kind() != NodeKind::Leaf) {
      rebuild(rope, position, text, bytes, newLength);
      return;
    }
    if (rope.finger_) forgetFinger(*rope.finger_);
    if (!keepsShape(asLeaf(node), levels, depth, newLength - rope.length_)) {
      insertSharedAlong(rope.root_, levels, depth, node, p, text, bytes);
      rope.length_ = newLength;
      return;
    }
    copySharedPath(rope.root_, levels, depth, 0, asLeaf(node), p, text, bytes,
                   oldBytesFor(headersBelowRoot, levels, depth));
    rope.length_ = newLength;
  }

  static void outOfLine(Rope& rope, std::int32_t position, std::string_view text, Bytes bytes);
};

void RopeInserter::outOfLine(Rope& rope, std::int32_t position, std::string_view text,
                             Bytes bytes) {
  if (text.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
    raise(Failure::fail("Sequence.length"));
  }
  const std::int32_t m = std::int32_t(text.size());
  // Every length computed below is at most the new document length, so once this sum
  // fits, none of the later sums can fail half-way through a rebuild.
  const std::int32_t newLength = checkedAdd(rope.length_, m);

  if (Finger* f = rope.finger_) {
    const std::int32_t at = offsetAtFinger(*f, position);
    if (at >= 0 && f->length + m <= MaxLeafLength) {  // the finger's leaf, needing room
      countLeafRow(std::int64_t(position) - f->start, f->length);
      writeAtFinger(*f, at, text, bytes);
      rope.length_ = newLength;
      return;
    }
    sealFinger(*f);
  }

  if (kPathCopyBuild || rope.root_->isShared()) {
    insertCopying(rope, position, text, bytes, newLength);
    return;
  }

  // The common case without a finger: every node on the way is this rope's alone and
  // the leaf takes the text without changing shape. The descent only looks; nothing
  // changes until the leaf is known to qualify.
  if (!rope.finger_) rope.finger_ = takeFinger();  // the rope owns it from here
  Finger& f = *rope.finger_;
  forgetFinger(f);
  PathStack path;
  const auto [node, depth, p, start, leftTurns, rightTurn, unshared] =
      descendForFinger(f, path, rope.root_.get(), position);
  Node** levels = path.entries();
  if (node->kind() != NodeKind::Leaf) {
    rebuild(rope, position, text, bytes, newLength);
    return;
  }
  if (!keepsShape(asLeaf(node), levels, depth, m)) {
    if (unshared) {
      rebuildAlong(rope, position, path, depth, node, p, f.turnedLeft, leftTurns, text, bytes,
                   newLength);
    } else {
      rebuild(rope, position, text, bytes, newLength);
    }
    return;
  }
  Leaf* leaf = asLeaf(node);
  if (unshared) {
    countLeafRow(p, leaf->length);
    const std::int32_t at = offsetInLeaf(p, leaf->length);
    rememberPath(f, levels, depth, leftTurns, leaf, start, rightTurn);
    writeAtFinger(f, at, text, bytes);
  } else {
    std::size_t firstShared = 0;
    while (firstShared < depth && !untagged(levels[firstShared])->isShared())
      ++firstShared;
    // The node at firstShared is held twice: a version kept holds it.
    copySharedPath(rope.root_, levels, depth, firstShared, leaf, p, text, bytes,
                   OldBytes::AsPieces);
  }
  rope.length_ = newLength;
}

void insertOutOfLine(Rope& rope, std::int32_t position, std::string_view text) {
  RopeInserter::outOfLine(rope, position, text, Bytes::Copied);
}

void insertBorrowedOutOfLine(Rope& rope, std::int32_t position, std::string_view text) {
  RopeInserter::outOfLine(rope, position, text, Bytes::Borrowable);
}

}  // namespace ropebench
