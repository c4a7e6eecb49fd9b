// erase: the bytes of a range taken out of the document.
//
// Most erases in an edited document are a few bytes at the spot being typed, inside the
// leaf the finger names: the gap there absorbs them (finger.h) when the leaf keeps its
// shape. In a rope handed over, a descent that only looks finds any other such leaf and
// makes it the finger's; in a rope with shared nodes, the path down to it is copied as it
// is (path_copy.h). Every other erase goes step by step from the front of the range:
// each step takes the highest subtree on the way to the range's first byte that lies
// wholly inside it, or else that byte's leaf's part of the range, through the general
// descent (edit_at.h), whose rules drop the subtree or cut the leaf and rebuild the
// levels above. A range across many leaves costs a few descents for each level of the
// subtrees it covers, not one per leaf.
#include <algorithm>
#include <string>

#include "io/failure.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/checked.h"
#include "rope/internal/depth_guard.h"
#include "rope/internal/edit_at.h"
#include "rope/internal/edit_result.h"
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

[[noreturn, gnu::cold]] void refuseNegativeLength(std::int32_t length) {
  raise(Failure::fail("erase: negative length " + std::to_string(length)));
}

}  // namespace

// The erase paths that need the inside of a Rope.
struct RopeEraser {
  // The whole erase, with the range clamped; eraseFrom adds the checks of a validating build.
  static void eraseRange(Rope& rope, std::int32_t position, std::int32_t length);
  // Each path below returns false when it does not take the erase and has changed nothing.

  // [from, from + count) inside the finger's leaf, which keeps its shape: done in the gap.
  [[gnu::always_inline]] static bool eraseAtFinger(Rope& rope, std::int32_t from,
                                                   std::int32_t count) {
    Finger* const f = rope.finger_;
    if (f == nullptr) return false;
    const std::int64_t at = std::int64_t(from) - f->start;
    if (at < 0 || at + count > f->length || !erasedKeepsShape(*f, f->length - count)) return false;
    if (!writableAtFinger(*f)) makeWritableAtFinger(*f);
    eraseAtGap(*f, std::int32_t(at), count);
    rope.length_ -= count;
    return true;
  }

  // The same without a finger that names the leaf: when every node on the way is this
  // rope's alone, a descent that only looks finds the leaf and records it as the finger's,
  // so that the erases and inserts after this one find it at once. When the leaf does not
  // keep its shape, the general erase's first step usually ends at that leaf: it is then
  // taken along the recorded way (edit_at.h), and the erase finished here.
  static bool eraseAfterDescent(Rope& rope, std::int32_t from, std::int32_t count) {
    if (!rope.finger_) rope.finger_ = takeFinger();  // the rope owns it from here
    Finger& f = *rope.finger_;
    forgetFinger(f);
    PathStack path;
    const auto [node, depth, p, start, leftTurns, rightTurn, unshared] =
        descendForFinger(f, path, rope.root_.get(), from);
    if (!unshared || node->kind() != NodeKind::Leaf) return false;
    Leaf* const leaf = asLeaf(node);
    // A leaf longer than any an insert may write in place is cut by the general erase,
    // so that a finger never names one.
    if (leaf->length <= MaxLeafLength) {
      rememberPath(f, path.entries(), depth, leftTurns, leaf, start, rightTurn);
      if (p + count <= f.length && erasedKeepsShape(f, f.length - count)) {
        if (!writableAtFinger(f)) makeWritableAtFinger(f);
        eraseAtGap(f, p, count);
        rope.length_ -= count;
        return true;
      }
    }
    // A range that covers the leaf from its start may take a subtree above it whole:
    // the general erase finds where.
    if (p == 0 && count >= leaf->length) return false;
    // Else its first step ends at this leaf, along the way just recorded.
    endFinger(f);  // the steps may free what it names
    std::int32_t step;
    forgetSummariesOnWay(rope.root_.get(), from);
    EditResult r = eraseAlong(std::move(rope.root_), path, depth, leaf, p, count, step);
    const bool reshaped = r.mode != Mode::SameShape;
    rope.root_ = finishRoot(std::move(r));
    rope.length_ -= step;
    if (eraseSteps(rope, from, count - step) || reshaped) keepShallow(rope, from);
    return true;
  }

  // The same in a rope whose root is shared (a version kept) or in the path-copying
  // build: the path down to the leaf is copied as it is around the leaf's rest. When the
  // leaf does not keep its shape, or the range goes past it, the general erase's first step
  // ends at this leaf unless the range starts at its front: it is then taken along the way
  // just recorded, and the erase finished here.
  static bool eraseCopying(Rope& rope, std::int32_t from, std::int32_t count) {
    PathStack path;
    const auto [node, depth, p, headersBelowRoot] = recordWay(path, rope.root_.get(), from);
    if (node->kind() != NodeKind::Leaf) return false;
    const Leaf* leaf = asLeaf(node);
    const std::int32_t rest = leaf->length - count;
    if (p + count > leaf->length || rest < 1 || mergesWithSibling(rest, path.entries(), depth)) {
      if (p == 0) return false;  // a subtree from here may go whole: the general erase finds it
      if (rope.finger_) forgetFinger(*rope.finger_);
      bool reshaped;
      const std::int32_t step =
          eraseSharedAlong(rope.root_, path.entries(), depth, node, p, count, reshaped);
      rope.length_ -= step;
      if (eraseSteps(rope, from, count - step) || reshaped) keepShallow(rope, from);
      return true;
    }
    reservePathCopy(depth);
    countRule(Rule::E2);
    Node* cut = cutLeaf(NodeRef::share(const_cast<Leaf*>(leaf)), p, count,
                        oldBytesFor(headersBelowRoot, path.entries(), depth))
                    .release();
    if (rope.finger_) forgetFinger(*rope.finger_);
    copyPathAround(rope.root_, path.entries(), depth, 0, cut, -count);
    rope.length_ -= count;
    return true;
  }

  // Whether the shape changed: the erase emptied a subtree or merged leaves.
  static bool eraseStepByStep(Rope& rope, std::int32_t from, std::int32_t count) {
    if (rope.finger_) endFinger(*rope.finger_);  // the steps may free what it names
    return eraseSteps(rope, from, count);
  }
  // The steps themselves, with no finger naming a leaf.
  static bool eraseSteps(Rope& rope, std::int32_t from, std::int32_t count) {
    bool reshaped = false;
    while (count > 0) {
      std::int32_t step;
      forgetSummariesOnWay(rope.root_.get(), from);
      EditResult r = eraseAt(std::move(rope.root_), rope.length_, from, count, step);
      reshaped = reshaped || r.mode != Mode::SameShape;
      rope.root_ = finishRoot(std::move(r));
      rope.length_ -= step;
      count -= step;
    }
    return reshaped;
  }

  // The depth guard (depth_guard.h), after an erase that changed the shape.
  static void keepShallow(Rope& rope, std::int32_t at) {
    if (!tooDeep(rope.root_.get(), rope.length_, at)) [[likely]]
      return;
    countRule(Rule::DepthGuard);
    rope.root_ = balancedTree(rope.root_.get());
  }
};

[[gnu::always_inline]] inline void RopeEraser::eraseRange(Rope& rope, std::int32_t position,
                                                          std::int32_t length) {
  if (length < 0) refuseNegativeLength(length);
  const std::int32_t end = checkedAdd(position, length);
  const std::int32_t from = std::max(position, 0);
  const std::int32_t to = std::min(end, rope.length_);
  if (from >= to) return;
  if (RopeEraser::eraseAtFinger(rope, from, to - from)) return;
  if (rope.finger_) sealFinger(*rope.finger_);  // every descent sees exact nodes
  const bool done = kPathCopyBuild || rope.root_->isShared()
                        ? RopeEraser::eraseCopying(rope, from, to - from)
                        : RopeEraser::eraseAfterDescent(rope, from, to - from);
  if (done) return;
  if (RopeEraser::eraseStepByStep(rope, from, to - from)) RopeEraser::keepShallow(rope, from);
}

void eraseFrom(Rope& rope, std::int32_t position, std::int32_t length) {
  RopeEraser::eraseRange(rope, position, length);
#if ROPEBENCH_VALIDATE_EDITS
  assertValid(rope, "an erase");
#endif
}

Rope erase(Rope rope, std::int32_t position, std::int32_t length) {
  eraseFrom(rope, position, length);
  return rope;
}

}  // namespace ropebench
