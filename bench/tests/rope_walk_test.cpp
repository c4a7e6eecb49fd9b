#include "measures/rope_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "rope/internal/build_mode.h"
#include "shape.h"
#include "subjects/rope_editors.h"

namespace ropebench::bench {
namespace {

struct DepthCase {
  const char* shape;
  std::size_t leaves;
  int deepest;
  double mean;
};

// Unary padding counts as a level: the depth is the number of nodes above a leaf.
const DepthCase kDepthCases[] = {
    {"L(5)", 1, 0, 0.0},
    {"B(2,L(2),U(L(3)))", 2, 2, 1.5},
    {"B(3,B(1,L(1),L(2)),L(4))", 3, 2, 5.0 / 3},
    {"B(1,L(1),B(2,L(2),B(3,L(3),U(L(4)))))", 4, 4, 2.5},
};

TEST(RopeWalk, LeafDepthsOfKnownShapes) {
  for (const DepthCase& c : kDepthCases) {
    const LeafDepths depths = leafDepths(test_support::parseRope(c.shape));
    EXPECT_EQ(depths.leaves, c.leaves) << c.shape;
    EXPECT_EQ(depths.deepest, c.deepest) << c.shape;
    EXPECT_DOUBLE_EQ(depths.mean, c.mean) << c.shape;
  }
}

TEST(RopeWalk, FingerprintFollowsTheDocumentInOrder) {
  const Rope rope = test_support::parseRope("B(3,B(1,L(1),L(2)),L(4))");
  EXPECT_EQ(fingerprint(rope), fingerprint(test_support::documentOf(rope)));
  EXPECT_EQ(fingerprint(rope).length, 7u);
  // The same leaves in another order: the same length, another document.
  const Rope swapped = test_support::parseRope("B(4,L(4),B(1,L(1),L(2)))");
  EXPECT_NE(fingerprint(swapped), fingerprint(rope));
  EXPECT_NE(fingerprint("ab"), fingerprint("ba"));
}

// Both editors must build the same document; the path-copied one must keep the old
// version alive while insert runs, so the new root is never the old root's memory,
// while the handed-over one does reuse it (which shows the check can tell them apart),
// except in the path-copying build.
TEST(RopeEditors, SameDocumentsButOnlyHandingOverReusesTheRoot) {
  // The ropes borrow the texts they are given: these outlive them.
  static const std::string kLetters = "abcdefghijklmnopqrstuvwxyzabcdefgh";
  HandedOverRope handedOver;
  PathCopiedRope pathCopied;
  std::string model;
  int handedOverKeptRoot = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string_view text =
        std::string_view(kLetters).substr(static_cast<std::size_t>(i % 26), 1 + i % 7);
    const auto position = static_cast<std::int32_t>((i * 37) % (model.size() + 1));
    const Node* handedOverRoot = handedOver.rope().root();
    const Node* pathCopiedRoot = pathCopied.rope().root();
    handedOver.insert(position, text);
    pathCopied.insert(position, text);
    model.insert(static_cast<std::size_t>(position), text);
    if (handedOver.rope().root() == handedOverRoot) ++handedOverKeptRoot;
    ASSERT_NE(pathCopied.rope().root(), pathCopiedRoot) << "insert " << i;
  }
  EXPECT_EQ(renderRope(handedOver.rope()), model);
  EXPECT_EQ(renderRope(pathCopied.rope()), model);
  // The path-copying build changes no node in place, however the rope is held.
  if constexpr (kPathCopyBuild) {
    EXPECT_EQ(handedOverKeptRoot, 0);
  } else {
    EXPECT_GT(handedOverKeptRoot, 0);
  }
}

}  // namespace
}  // namespace ropebench::bench
