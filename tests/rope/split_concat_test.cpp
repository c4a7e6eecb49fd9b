// split and concat: the rules' shapes, the depth bound under long random runs of both, and
// ownership (a rope passed as a copy stays as it was; one handed over may be reused).
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io/failure.h"
#include "rope/internal/depth_guard.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"
#include "rope/rope.h"
#include "rope/validate.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::census;
using test_support::documentOf;
using test_support::invariantFault;
using test_support::parseRope;
using test_support::printShape;

struct ConcatCase {
  const char* rule;
  const char* left;
  const char* right;
  const char* after;
};

// One case per rule of split and concat, as docs/DESIGN.md tables them.
const ConcatCase kConcatCases[] = {
    {"J1 two leaves that fit one", "L(3)", "L(4)", "L(7)"},
    {"J1 down the right spine", "B(600,L(600),L(100))", "L(50)", "B(600,L(600),L(150))"},
    {"J1 down the left spine", "L(50)", "B(100,L(100),L(600))", "B(150,L(150),L(600))"},
    {"J2 one height", "B(600,L(600),L(600))", "B(700,L(700),L(700))",
     "B(1200,B(600,L(600),L(600)),B(700,L(700),L(700)))"},
    {"J3 then GR1 and the root", "B(600,L(600),L(600))", "L(600)",
     "B(1200,B(600,L(600),L(600)),U(L(600)))"},
    {"J3 then U1", "B(600,L(600),U(L(600)))", "L(600)", "B(600,L(600),B(600,L(600),L(600)))"},
    {"J3 then GR2", "B(600,U(L(600)),B(600,L(600),L(600)))", "L(700)",
     "B(1200,B(600,L(600),L(600)),B(600,L(600),L(700)))"},
    {"J4 then GL1 and the root", "L(600)", "B(600,L(600),L(600))",
     "B(1200,B(600,L(600),L(600)),U(L(600)))"},
    {"J4 then GL2", "L(700)", "B(1200,B(600,L(600),L(600)),U(L(600)))",
     "B(1300,B(700,L(700),L(600)),B(600,L(600),L(600)))"},
    {"an empty side", "L(0)", "B(3,L(3),L(4))", "B(3,L(3),L(4))"},
};

TEST(Concat, EachRuleGivesItsShape) {
  for (const ConcatCase& c : kConcatCases) {
    SCOPED_TRACE(c.rule);
    const Rope left = parseRope(c.left), right = parseRope(c.right);
    const Rope joined = concat(left, right);
    EXPECT_EQ(printShape(joined), c.after);
    EXPECT_EQ(documentOf(joined), documentOf(left) + documentOf(right));
    EXPECT_EQ(invariantFault(joined), "");
    // Handed over, the same shape and document.
    const std::string leftShape = printShape(left), rightShape = printShape(right);
    const Rope handed = concat(parseRope(c.left), parseRope(c.right));
    EXPECT_EQ(printShape(handed), c.after);
    EXPECT_EQ(documentOf(handed), documentOf(joined));
    // The copies passed first are as they were.
    EXPECT_EQ(printShape(left), leftShape);
    EXPECT_EQ(printShape(right), rightShape);
  }
}

struct SplitCase {
  const char* name;
  const char* before;
  std::int32_t at;
  const char* front;
  const char* back;
};

const SplitCase kSplitCases[] = {
    {"inside a leaf", "L(10)", 4, "L(4)", "L(6)"},
    {"before the document", "L(10)", -3, "L(0)", "L(10)"},
    {"past the end", "L(10)", 12, "L(10)", "L(0)"},
    {"a cut leaf's piece merges with its sibling", "B(600,L(600),L(600))", 300, "L(300)", "L(900)"},
    {"at a leaf edge", "B(600,L(600),L(600))", 600, "L(600)", "L(600)"},
    {"the halves rejoin their sides' subtrees",
     "B(2000,B(1000,L(1000),L(1000)),B(1000,L(1000),L(1000)))", 1500, "B(1000,L(1000),L(500))",
     "B(1500,B(500,L(500),L(1000)),U(L(1000)))"},
    {"a Unary on the way", "B(2000,B(1000,L(1000),L(1000)),U(L(1000)))", 2500,
     "B(2000,B(1000,L(1000),L(1000)),U(L(500)))", "L(500)"},
};

TEST(Split, EachCaseGivesItsHalves) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    const Rope rope = parseRope(c.before);
    const std::string document = documentOf(rope);
    const std::string shape = printShape(rope);
    for (bool handedOver : {false, true}) {
      auto [front, back] = handedOver ? split(parseRope(c.before), c.at) : split(rope, c.at);
      EXPECT_EQ(printShape(front), c.front);
      EXPECT_EQ(printShape(back), c.back);
      const std::size_t cut = std::size_t(std::clamp<std::int32_t>(c.at, 0, rope.length()));
      EXPECT_EQ(documentOf(front), document.substr(0, cut));
      EXPECT_EQ(documentOf(back), document.substr(cut));
      EXPECT_EQ(invariantFault(front), "");
      EXPECT_EQ(invariantFault(back), "");
    }
    EXPECT_EQ(printShape(rope), shape);
    EXPECT_EQ(documentOf(rope), document);
  }
}

TEST(Concat, PastTwoToTheThirtyOneBytesRaisesOverflowAndLeavesBothAsTheyWere) {
  // Two leaves that say they are 2^30 bytes long, over one shared text: nothing reads them.
  static const char byte = 'x';
  const std::int32_t full = std::numeric_limits<std::int32_t>::max();
  const Rope big = ropeFromRoot(
      makeBranchWithLength(1 << 30, makeBorrowedLeaf({&byte, 1}), makeBorrowedLeaf({&byte, 1})),
      full);
  // 2^31 - 1 bytes and one more.
  try {
    (void)concat(big, parseRope("L(1)"));
    ADD_FAILURE() << "concat returned";
  } catch (const FailureError& error) {
    EXPECT_EQ(error.failure().kind, FailureKind::Overflow);
  }
  EXPECT_EQ(big.length(), full);
}

// What a run of random splits and concats builds over pieces of one text, each compared with
// its model, every rope within the depth guard's bound at every step.
TEST(SplitAndConcat, TenThousandRandomStepsStayWithinTheDepthBound) {
  std::string letters(1 << 16, ' ');
  std::mt19937 random(11);
  for (char& c : letters)
    c = char('a' + random() % 26);
  std::vector<std::pair<Rope, std::string>> pool;
  for (int i = 0; i < 8; ++i) {
    Rope rope = emptyRope();
    std::string model;
    for (int j = 0; j < 200; ++j) {
      const std::uint32_t length = 1 + random() % 700;
      const std::string_view text = std::string_view(letters).substr(random() % 60000, length);
      const auto at = std::int32_t(random() % (model.size() + 1));
      rope = insert(std::move(rope), at, text);
      model.insert(std::size_t(at), text);
    }
    pool.emplace_back(std::move(rope), std::move(model));
  }
  int worst = -1000;
  for (int step = 0; step < 10000; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    const std::size_t i = random() % pool.size();
    if (random() % 2 == 0 && pool.size() > 2) {  // concat two
      std::size_t j = random() % pool.size();
      if (j == i) j = (i + 1) % pool.size();
      auto [a, modelA] = std::move(pool[i]);
      auto [b, modelB] = std::move(pool[j]);
      pool.erase(pool.begin() + std::ptrdiff_t(std::max(i, j)));
      pool.erase(pool.begin() + std::ptrdiff_t(std::min(i, j)));
      if (modelA.size() + modelB.size() > (1u << 24)) {  // keep the documents small
        pool.emplace_back(std::move(a), std::move(modelA));
        pool.emplace_back(std::move(b), std::move(modelB));
        continue;
      }
      const bool keep = random() % 4 == 0;
      Rope joined = keep ? concat(a, b) : concat(std::move(a), std::move(b));
      pool.emplace_back(std::move(joined), modelA + modelB);
      if (keep) {
        ASSERT_EQ(documentOf(a), modelA);
        ASSERT_EQ(documentOf(b), modelB);
      }
    } else {  // split one
      auto [rope, model] = std::move(pool[i]);
      pool.erase(pool.begin() + std::ptrdiff_t(i));
      const auto at = std::int32_t(random() % (model.size() + 1));
      auto [front, back] = split(std::move(rope), at);
      pool.emplace_back(std::move(front), model.substr(0, std::size_t(at)));
      pool.emplace_back(std::move(back), model.substr(std::size_t(at)));
    }
    for (std::size_t k = pool.size() - 2; k < pool.size(); ++k) {
      const auto& [rope, model] = pool[k];
      const std::int32_t deepest = census(rope).deepest;
      const std::int32_t bound = depthBound(std::int32_t(model.size()));
      worst = std::max(worst, deepest - bound);
      ASSERT_LE(deepest, bound) << printShape(rope);
      if (step % 97 == 0) {
        ASSERT_EQ(documentOf(rope), model);
        ASSERT_EQ(treeFault(rope, TreeChecks::All), "");
      }
    }
  }
  for (const auto& [rope, model] : pool)
    ASSERT_EQ(documentOf(rope), model);
  std::printf("deepest leaf against the bound, at worst: %+d levels\n", worst);
}

// A tree deeper on one spine than the other (as erases and sibling merges leave them) taken
// as its shorter spine's height would sink a level deeper under every concat onto it.
TEST(SplitAndConcat, UnevenTreesConcatenatedOverAndOverStayShallow) {
  const Rope uneven = parseRope("B(620,B(615,B(610,B(600,L(600),L(10)),L(5)),L(5)),L(700))");
  for (bool append : {true, false}) {
    SCOPED_TRACE(append ? "appending" : "prepending");
    Rope rope = uneven;
    for (int i = 0; i < 300; ++i)
      rope = append ? concat(std::move(rope), uneven) : concat(uneven, std::move(rope));
    EXPECT_EQ(rope.length(), 301 * uneven.length());
    EXPECT_LE(census(rope).deepest, 24) << "at most the levels of the pairs and the tree's own";
    EXPECT_EQ(invariantFault(rope), "");
  }
}

// Appending and prepending small pieces one by one, the way a document is assembled: the
// edge leaves take them while they fit, and the depth stays logarithmic.
TEST(SplitAndConcat, AppendingAndPrependingPiecesStayShallowAndFillLeaves) {
  for (bool append : {true, false}) {
    SCOPED_TRACE(append ? "appending" : "prepending");
    Rope rope = emptyRope();
    std::string model;
    static const std::string pieces = "the quick brown fox jumps over the lazy dog ";
    for (int i = 0; i < 10000; ++i) {
      const std::string_view piece = std::string_view(pieces).substr(0, std::size_t(1 + i % 40));
      Rope next = insert(emptyRope(), 0, piece);
      rope = append ? concat(std::move(rope), std::move(next))
                    : concat(std::move(next), std::move(rope));
      if (append) {
        model += piece;
      } else {
        model.insert(0, piece);
      }
    }
    EXPECT_EQ(documentOf(rope), model);
    EXPECT_EQ(invariantFault(rope), "");
    const test_support::ShapeCensus shape = census(rope);
    EXPECT_LE(shape.deepest, depthBound(rope.length()));
    // Pieces of 1 to 40 bytes: the leaves fill to well over half of 1024 bytes.
    EXPECT_LT(shape.leaves, 2 * rope.length() / 1024 + 2);
  }
}

}  // namespace
}  // namespace ropebench
