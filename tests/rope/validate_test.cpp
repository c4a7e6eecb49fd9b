// The tree checker against hand-built broken trees: each is rejected with a message naming
// what is broken, and sound ropes, an open gap's deferred lengths included, pass.
#include <gtest/gtest.h>

#include <string>

#include "rope/internal/build_mode.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"
#include "rope/rope.h"
#include "rope/validate.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::deepShape;
using test_support::parseRope;

struct BrokenTree {
  const char* name;
  Rope (*build)();
  TreeChecks checks;
  const char* fault;  // a part of the message
};

const BrokenTree kBrokenTrees[] = {
    {"WrongLeftLength", [] { return parseRope("B(5,L(3),L(2))"); }, TreeChecks::Structure,
     "a Branch's leftLength 5 over a left side of 3 bytes at byte 0"},
    {"WrongLeftLengthBelow", [] { return parseRope("B(4,L(4),U(B(1,L(2),L(6))))"); },
     TreeChecks::Structure, "leftLength 1 over a left side of 2 bytes at byte 4"},
    {"UnaryAtTheRoot", [] { return parseRope("U(L(3))"); }, TreeChecks::Structure,
     "a Unary at the root"},
    {"LengthDisagrees",
     [] {
       return ropeFromRoot(makeBranchWithLength(3, makeOwnedLeaf("abc"), makeOwnedLeaf("de")), 9);
     },
     TreeChecks::Structure, "a document of 5 bytes in a rope whose length is 9"},
    {"TooDeep", [] { return parseRope(deepShape(40)); }, TreeChecks::All,
     "a leaf 41 levels deep, past the bound of 18 for 20 bytes"},
};

class BrokenTrees : public testing::TestWithParam<BrokenTree> {};

TEST_P(BrokenTrees, AreRejectedByName) {
  const Rope rope = GetParam().build();
  EXPECT_NE(treeFault(rope, GetParam().checks).find(GetParam().fault), std::string::npos)
      << treeFault(rope, GetParam().checks);
}

INSTANTIATE_TEST_SUITE_P(Validate, BrokenTrees, testing::ValuesIn(kBrokenTrees),
                         [](const auto& info) { return std::string(info.param.name); });

// A node of an intermediate kind, holding a reference of its own so that no rope frees it.
TEST(Validate, RejectsAnIntermediateNode) {
  static Branch pair{{Node::kOneRef | std::uint32_t(NodeKind::LeafPair)}, 0, nullptr, nullptr};
  const Rope rope =
      ropeFromRoot(makeBranchWithLength(3, makeOwnedLeaf("abc"), NodeRef::share(&pair)), 3);
  EXPECT_NE(treeFault(rope).find("an intermediate node"), std::string::npos) << treeFault(rope);
}

TEST(Validate, PassesSoundRopesWithoutSealingThem) {
  // Deep only by hand: sound in structure, past the guard's bound.
  EXPECT_EQ(treeFault(parseRope(deepShape(40)), TreeChecks::Structure), "");
  Rope rope = parseRope("B(600,L(600),B(500,L(500),L(700)))");
  for (int i = 0; i < 50; ++i)
    insertInto(rope, 700, "typed");  // the finger's open gap, its lengths deferred above it
  eraseFrom(rope, 690, 20);
  // The path-copying build keeps no finger, so there is no gap to leave open.
  EXPECT_EQ(hasOpenGap(rope), !kPathCopyBuild);
  EXPECT_EQ(treeFault(rope), "");
  EXPECT_EQ(hasOpenGap(rope), !kPathCopyBuild) << "the check sealed the rope";
}

}  // namespace
}  // namespace ropebench
