// concat: the two trees joined (join.h), the shorter one paired with the subtree of its
// height on the taller one's facing spine.
#include <algorithm>

#include "rope/internal/checked.h"
#include "rope/internal/join.h"
#include "rope/internal/rope_nodes.h"
#include "rope/rope.h"
#include "rope/validate.h"

namespace ropebench {

Rope concat(Rope left, Rope right) {
  if (right.length() == 0) return left;
  if (left.length() == 0) return right;
  const std::int32_t seam = left.length();
  const std::int32_t length = checkedAdd(left.length(), right.length());
  NodeRef a = RopeNodes::takeTree(left);
  NodeRef b = RopeNodes::takeTree(right);
  // In a tree whose leaves lie at one depth either spine tells its height. One the
  // sibling-merge rule or an erase has made uneven shows less on one spine than its height,
  // and the longer spine is the nearer: taken as the shorter, a tree deep on its far side
  // would sink a level deeper with every concat onto it.
  const std::int32_t leftHeight = std::max(rightSpineHeight(a.get()), leftSpineHeight(a.get()));
  const std::int32_t rightHeight = std::max(leftSpineHeight(b.get()), rightSpineHeight(b.get()));
  Part joined = join({std::move(a), seam, leftHeight}, {std::move(b), length - seam, rightHeight});
  Rope rope = finishedRope(std::move(joined), seam, true);
#if ROPEBENCH_VALIDATE_EDITS
  assertValid(rope, "a concat");
#endif
  return rope;
}

}  // namespace ropebench
