// split: a descent to the byte at the cut, which takes every node on the way apart, and on
// the way back up each level's other side joined (join.h) to the half on its side. The
// subtree hanging beside the way at a level is as high as the way's own child there, in a
// tree whose leaves lie at one depth: that is the height each join is told, which keeps the
// whole split to one descent and joins whose spine walks add up to the depth.
#include <utility>

#include "rope/internal/join.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_nodes.h"
#include "rope/internal/rules.h"
#include "rope/internal/summary_cache.h"
#include "rope/rope.h"
#include "rope/validate.h"

namespace ropebench {

namespace {

struct Halves {
  Part front, back;
  std::int32_t levels = 0;  // below the node split: the height its siblings are told
};

// The tree under `node`, `length` bytes, cut before byte `at` (0 <= at < length).
Halves splitTree(NodeRef node, std::int32_t length, std::int32_t at) {
  switch (node->kind()) {
    case NodeKind::Leaf: {
      Halves halves;
      if (at == 0) {
        halves.back = {std::move(node), length, 0};
        return halves;
      }
      countRule(Rule::SplitCut);
      // The back piece first: the front one may then be the leaf itself, cut in place.
      NodeRef back = pieceOf(asLeaf(node.get()), at, length);
      halves.back = {std::move(back), length - at, 0};
      forgetSummary(node.get());  // an unshared leaf is cut where it lies
      halves.front = {cutLeaf(std::move(node), at, length - at, OldBytes::AsPieces), at, 0};
      return halves;
    }
    case NodeKind::Unary: {
      Halves halves = splitTree(takeChild(std::move(node)), length, at);
      ++halves.levels;
      return halves;
    }
    case NodeKind::Branch: {
      const std::int32_t k = asBranch(node.get())->leftLength;
      auto [left, right] = takeChildren(std::move(node));
      Halves halves;
      if (at < k) {
        halves = splitTree(std::move(left), k, at);
        halves.back = join(std::move(halves.back), {std::move(right), length - k, halves.levels});
      } else {
        halves = splitTree(std::move(right), length - k, at - k);
        halves.front = join({std::move(left), k, halves.levels}, std::move(halves.front));
      }
      ++halves.levels;
      return halves;
    }
    default:
      raiseAuxConstructor();
  }
}

}  // namespace

std::pair<Rope, Rope> split(Rope rope, std::int32_t at) {
  const std::int32_t length = rope.length();
  if (at <= 0) return {emptyRope(), std::move(rope)};
  if (at >= length) return {std::move(rope), emptyRope()};
  Halves halves = splitTree(RopeNodes::takeTree(rope), length, at);
  // Each half's seam is its first or last leaf, which the guard looks at anyway.
  Rope front = finishedRope(std::move(halves.front), at);
  Rope back = finishedRope(std::move(halves.back), length - at);
#if ROPEBENCH_VALIDATE_EDITS
  assertValid(front, "a split's front half");
  assertValid(back, "a split's back half");
#endif
  return {std::move(front), std::move(back)};
}

}  // namespace ropebench
