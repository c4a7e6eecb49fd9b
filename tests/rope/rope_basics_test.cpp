// Length along the right spine, flattening, borrowed texts, and the two failures the
// rope raises: Overflow and AuxConstructor.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "insert_cases.h"
#include "io/failure.h"
#include "memory/memory.h"
#include "reserved_address_space.h"
#include "rope/internal/checked.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"
#include "rope/node_view.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::leafTexts;
using test_support::parseRope;
using test_support::printShape;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

FailureKind kindRaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const FailureError& e) {
    return e.failure().kind;
  }
  ADD_FAILURE() << "nothing was raised";
  return FailureKind::Fail;
}

TEST(RopeLength, FollowsTheRightSpineOnly) {
  // The left leaf claims 10 bytes but holds 3: only leftLength is read on the way.
  NodeRef inner = makeBranchWithLength(4, makeOwnedLeaf("abcd"), makeOwnedLeaf("efghij"));
  NodeRef root = makeBranchWithLength(10, makeOwnedLeaf("xyz"), makeUnary(std::move(inner)));
  EXPECT_EQ(ropeLength(root.get()), 20);
  EXPECT_EQ(ropeLength(emptyRope().root()), 0);
}

TEST(Flatten, GivesEveryLeafInDocumentOrder) {
  EXPECT_EQ(leafTexts(emptyRope()), std::vector<std::string>{""});
  EXPECT_EQ(leafTexts(parseRope("B(10,L(a*10),U(B(10,L(c*10),L(d*10))))")),
            (std::vector<std::string>{"aaaaaaaaaa", "cccccccccc", "dddddddddd"}));
  const std::string longText(1025, 'q');
  Rope withEmptyLastLeaf = insert(emptyRope(), 0, longText);
  EXPECT_EQ(leafTexts(withEmptyLastLeaf), (std::vector<std::string>{longText, ""}));
}

TEST(BorrowedTexts, InsertedTextsAreReferencedNotCopied) {
  const std::string small = "abc", pair(100, 'S'), single = "S", longText(1025, 'L');
  auto leafBytes = [](const Rope& rope, std::size_t index) {
    auto all = flatten(rope);
    return std::next(all.begin(), std::ptrdiff_t(index))->data();
  };
  // Joined with the empty leaf: the text itself.
  EXPECT_EQ(leafBytes(insertBorrowed(emptyRope(), 0, small), 0), small.data());
  // Row 2 in front of the empty leaf.
  EXPECT_EQ(leafBytes(insertBorrowed(emptyRope(), 0, longText), 0), longText.data());
  // Row 4 behind a long leaf; the old leaf's text is shared, not copied.
  Rope thousand = parseRope("L(1000)");
  Rope appended = insertBorrowed(thousand, 1000, pair);
  EXPECT_EQ(leafBytes(appended, 1), pair.data());
  EXPECT_EQ(leafBytes(appended, 0), leafBytes(thousand, 0));
  // Row 8: the inserted byte stands alone between two new pieces.
  Rope split = insertBorrowed(parseRope("L(3000)"), 1500, single);
  EXPECT_EQ(printShape(split), "B(1501,B(1500,L(1500),L(1)),U(L(1500)))");
  EXPECT_EQ(leafBytes(split, 1), single.data());
}

// Handed-over inserts at one spot go through the rope's finger on its last leaf. Taking
// a second reference in between, by copy or by assignment, must end that: from then on
// neither rope may change the nodes they share.
TEST(Persistence, ASecondReferenceTakenBetweenHandedOverInsertsStaysUnchanged) {
  const std::string x = "x", y = "y";
  for (bool byAssignment : {false, true}) {
    SCOPED_TRACE(byAssignment ? "assigned" : "copied");
    Rope rope = insert(emptyRope(), 0, "0123456789");
    for (int i = 0; i < 4; ++i)
      rope = insert(std::move(rope), 5, x);
    Rope other;
    if (byAssignment) {
      other = rope;
    } else {
      Rope copied(rope);
      other = std::move(copied);
    }
    const std::string shared = "01234xxxx56789";
    for (int i = 0; i < 4; ++i)
      rope = insert(std::move(rope), 5, y);
    EXPECT_EQ(test_support::documentOf(other), shared);
    for (int i = 0; i < 4; ++i)
      other = insert(std::move(other), 2, y);
    EXPECT_EQ(test_support::documentOf(rope), "01234yyyyxxxx56789");
    EXPECT_EQ(test_support::documentOf(other), "01yyyy234xxxx56789");
  }
}

// Texts near 2^31 bytes, as views of reserved address space: nothing below may read
// through them.
class HugeTexts : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(space_.bytes(), nullptr) << "cannot reserve 2 GiB"; }
  std::string_view view(std::size_t length) const { return {space_.bytes(), length}; }
  test_support::ReservedAddressSpace space_{std::size_t(1) << 31};
};

TEST_F(HugeTexts, ALongerDocumentIsAnOverflowAndTheRopeIsKept) {
  Rope huge = insertBorrowed(emptyRope(), 0, view(std::size_t(kMax) - 5));
  EXPECT_EQ(printShape(huge), "B(2147483642,L(2147483642),L(0))");
  const std::string ten = "0123456789";
  for (std::int32_t position : {0, 100, kMax - 5, kMax}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(kindRaisedBy([&] { (void)insert(huge, position, ten); }), FailureKind::Overflow);
    Rope second = huge;
    EXPECT_EQ(kindRaisedBy([&] { (void)insert(std::move(second), position, ten); }),
              FailureKind::Overflow);
  }
  EXPECT_EQ(printShape(huge), "B(2147483642,L(2147483642),L(0))");
  EXPECT_EQ(huge.root()->refs(), 1u) << "a failed insert kept a reference";
  // Up to the limit itself is fine.
  Rope full = insert(huge, kMax, "12345");
  EXPECT_EQ(printShape(full), "B(2147483642,L(2147483642),L(5))");
}

TEST_F(HugeTexts, ATextPastTheSignedRangeIsRefused) {
  try {
    (void)insert(emptyRope(), 0, view(std::size_t(kMax) + 1));
    ADD_FAILURE() << "nothing was raised";
  } catch (const FailureError& e) {
    EXPECT_EQ(e.failure().kind, FailureKind::Fail);
    EXPECT_EQ(e.failure().text, "Sequence.length");
  }
}

TEST_F(HugeTexts, SumsAlongTheSpineAreChecked) {
  NodeRef root =
      makeBranchWithLength(kMax, makeBorrowedLeaf(view(std::size_t(kMax))), makeOwnedLeaf("x"));
  EXPECT_EQ(kindRaisedBy([&] { ropeLength(root.get()); }), FailureKind::Overflow);
}

// A failure raised half-way through an insert, after the descent has taken its
// references: a node on the way whose reference count is full cannot be shared once
// more. Whether the failing insert got a copy or a rope handed over whose lower part
// another rope shares, every node of the kept rope must end up with the one reference
// it started with, and nothing may be left allocated once the ropes are gone.
using test_support::FailedInsertCase;
using test_support::kFailedInserts;

Node* nodeAt(const Rope& rope, std::string_view way) {
  Node* node = const_cast<Node*>(rope.root());
  for (char step : way)
    node = step == 'U' ? asUnary(node)->child
                       : (step == 'L' ? asBranch(node)->left : asBranch(node)->right);
  return node;
}

// Every node reachable from `node` that has another count than one reference.
int nodesNotReferencedOnce(const Node* node) {
  int others = 0;
  forEachNode(node, [&](const Node& n, int) { others += n.refs() != 1; });
  return others;
}

class FailedInsert : public testing::TestWithParam<FailedInsertCase> {};

TEST_P(FailedInsert, LeavesTheKeptRopeAsItWasAndLeaksNothing) {
  const FailedInsertCase& c = GetParam();
  const std::size_t nodes = liveNodes(), buffers = liveTextBuffers(), heap = liveHeapTexts();
  const std::string text(std::size_t(c.length), 'S'), x = "x";
  {
    Rope kept = parseRope(c.shape);
    Rope rope = kept;
    if (c.handedOver) rope = insert(std::move(rope), 0, x);
    const std::string shape = printShape(kept), document = test_support::documentOf(kept);

    Node* full = nodeAt(rope, c.fullNode);
    // Fill the count to the most it may hold, so that one more reference overflows.
    const std::uint32_t othersHolding = Node::kSaturated / Node::kOneRef - full->refs();
    full->header += othersHolding * Node::kOneRef;
    FailureKind raised = kindRaisedBy([&] {
      if (c.handedOver) {
        (void)insert(std::move(rope), c.position, text);
      } else {
        (void)insert(rope, c.position, text);
      }
    });
    full->header -= othersHolding * Node::kOneRef;

    EXPECT_EQ(raised, FailureKind::Overflow);
    if (c.handedOver) {
      EXPECT_EQ(nodesNotReferencedOnce(kept.root()), 0);
    } else {
      EXPECT_EQ(kept.root()->refs(), 2u);  // kept and rope
      EXPECT_EQ(nodesNotReferencedOnce(kept.root()), 1);
    }
    EXPECT_EQ(printShape(kept), shape);
    EXPECT_EQ(test_support::documentOf(kept), document);
  }
  EXPECT_EQ(liveNodes(), nodes);
  EXPECT_EQ(liveTextBuffers(), buffers);
  EXPECT_EQ(liveHeapTexts(), heap);
}

INSTANTIATE_TEST_SUITE_P(AFullReferenceCount, FailedInsert, testing::ValuesIn(kFailedInserts),
                         [](const testing::TestParamInfo<FailedInsertCase>& info) {
                           return test_support::caseTestName(info.param.name);
                         });

TEST(CheckedArithmetic, OutOfRangeIsAnOverflow) {
  EXPECT_EQ(checkedAdd(kMax - 1, 1), kMax);
  EXPECT_EQ(kindRaisedBy([] { checkedAdd(kMax, 1); }), FailureKind::Overflow);
  EXPECT_EQ(kindRaisedBy([] { checkedAdd(std::numeric_limits<std::int32_t>::min(), -1); }),
            FailureKind::Overflow);
  EXPECT_EQ(kindRaisedBy([] { checkedSub(std::numeric_limits<std::int32_t>::min(), 1); }),
            FailureKind::Overflow);
}

// A node of an intermediate kind where a finished rope is expected. It lives here, holds
// a reference of its own and so is never freed by the ropes that point at it.
TEST(AuxConstructor, IntermediateNodesAreRejectedEverywhere) {
  static Branch triple{{Node::kOneRef | std::uint32_t(NodeKind::Triple)}, 0, nullptr, nullptr};
  static Branch pair{{Node::kOneRef | std::uint32_t(NodeKind::LeafPair)}, 0, nullptr, nullptr};
  for (Branch* bogus : {&triple, &pair}) {
    NodeRef root = makeBranchWithLength(3, makeOwnedLeaf("abc"), NodeRef::share(bogus));
    EXPECT_EQ(kindRaisedBy([&] { ropeLength(root.get()); }), FailureKind::AuxConstructor);
    EXPECT_EQ(kindRaisedBy([&] { ropeFromRoot(root); }), FailureKind::AuxConstructor);
  }
  NodeRef root = makeBranchWithLength(3, makeOwnedLeaf("abc"), NodeRef::share(&triple));
  Rope corrupt = ropeFromRoot(std::move(root), 4);
  EXPECT_EQ(kindRaisedBy([&] { (void)flatten(corrupt); }), FailureKind::AuxConstructor);
  EXPECT_EQ(kindRaisedBy([&] { (void)insert(corrupt, 3, "x"); }), FailureKind::AuxConstructor);
  EXPECT_EQ(kindRaisedBy([&] { (void)insert(std::move(corrupt), 3, "x"); }),
            FailureKind::AuxConstructor);
  EXPECT_EQ(triple.refs(), 1u);
}

}  // namespace
}  // namespace ropebench
