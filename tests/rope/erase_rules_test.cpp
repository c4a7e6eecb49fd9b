// Every erase rule and edge case, each checked as an exact shape and document, once on a
// rope that stays referenced elsewhere (which must not change) and once on a rope handed
// over (which may be reused in place, and whose finger may take the erase); the rules
// model of the randomized tests checked against the same shapes; and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "erase_cases.h"
#include "insert_cases.h"
#include "io/failure.h"
#include "rope/rope.h"
#include "shape.h"
#include "shape_model.h"

namespace ropebench {
namespace {

using test_support::caseRope;
using test_support::documentOf;
using test_support::EraseCase;
using test_support::invariantFault;
using test_support::kEraseCases;
using test_support::printShape;

std::string modelErase(std::string document, std::int32_t position, std::int32_t length) {
  const auto n = std::int64_t(document.size());
  const std::int64_t from = std::clamp<std::int64_t>(position, 0, n);
  const std::int64_t to = std::clamp<std::int64_t>(std::int64_t(position) + length, 0, n);
  if (from < to) document.erase(std::size_t(from), std::size_t(to - from));
  return document;
}

class EraseRules : public testing::TestWithParam<EraseCase> {};

TEST_P(EraseRules, KeptRopeIsCopiedAndUnchanged) {
  const EraseCase& c = GetParam();
  Rope before = caseRope(c.before);
  const std::string shapeBefore = printShape(before);
  const std::string documentBefore = documentOf(before);

  Rope after = erase(before, c.position, c.length);

  EXPECT_EQ(printShape(after), c.after);
  EXPECT_EQ(documentOf(after), modelErase(documentBefore, c.position, c.length));
  EXPECT_EQ(invariantFault(after), "");
  EXPECT_EQ(printShape(before), shapeBefore);
  EXPECT_EQ(documentOf(before), documentBefore);
}

TEST_P(EraseRules, HandedOverRopeGivesTheSameResult) {
  const EraseCase& c = GetParam();
  Rope rope = caseRope(c.before);
  const std::string expected = modelErase(documentOf(rope), c.position, c.length);

  eraseFrom(rope, c.position, c.length);

  EXPECT_EQ(printShape(rope), c.after);
  EXPECT_EQ(documentOf(rope), expected);
  EXPECT_EQ(invariantFault(rope), "");
}

TEST_P(EraseRules, TheRulesModelGivesTheSameShape) {
  const EraseCase& c = GetParam();
  test_support::ShapeModel model(caseRope(c.before));
  model.erase(c.position, c.length);
  EXPECT_EQ(model.print(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, EraseRules, testing::ValuesIn(kEraseCases),
                         [](const testing::TestParamInfo<EraseCase>& info) {
                           return test_support::caseTestName(info.param.name);
                         });

TEST(EraseRules, AnEmptiedDocumentIsTheEmptyRope) {
  Rope rope = caseRope("B(1000,L(1000),B(1000,L(1000),L(1000)))");
  eraseFrom(rope, 0, 3000);
  EXPECT_EQ(rope.root(), emptyRope().root());  // the one shared empty leaf, no other
}

// B(2000,B(1000,L(1000),L(1000)),U(...U(L(10))...)) with 70 Unaries: far deeper than
// the depth guard allows 2,010 bytes.
TEST(EraseRules, AReshapingEraseRebuildsATreeTooDeepForItsLength) {
  const std::string deep =
      "B(2000,B(1000,L(1000),L(1000))," + test_support::deepShape(70).substr(11);
  for (const bool reshapes : {false, true}) {
    SCOPED_TRACE(reshapes ? "a leaf emptied" : "a leaf cut");
    Rope rope = caseRope(deep.c_str());
    const std::string document = documentOf(rope);
    eraseFrom(rope, 0, reshapes ? 1000 : 5);
    EXPECT_EQ(documentOf(rope), document.substr(reshapes ? 1000 : 5));
    EXPECT_EQ(invariantFault(rope), "");
    if (reshapes) {
      // Its two leaves left, paired under one Branch.
      EXPECT_EQ(printShape(rope), "B(1000,L(1000),L(10))");
    } else {
      EXPECT_GT(test_support::census(rope).deepest, 70) << "only an erase that reshapes looks";
    }
  }
  // 71 leaves along a left spine of 70 Branches, the first one erased: the other 70,
  // paired level by level, all lie 7 levels deep.
  Rope comb = caseRope(test_support::combShape(70).c_str());
  eraseFrom(comb, 0, 10);
  EXPECT_EQ(documentOf(comb).size(), 700u);
  EXPECT_EQ(invariantFault(comb), "");
  const test_support::ShapeCensus shape = test_support::census(comb);
  EXPECT_EQ(shape.deepest, 7);
  EXPECT_EQ(shape.shallowest, 7);
}

TEST(EraseRules, RefusedRangesLeaveTheRopeAsItWas) {
  struct Refused {
    const char* name;
    std::int32_t position, length;
    FailureKind kind;
    const char* text;
  };
  const Refused cases[] = {
      {"a negative length", 3, -2, FailureKind::Fail, "erase: negative length -2"},
      {"a range whose end passes 2^31-1", INT32_MAX - 5, 10, FailureKind::Overflow, ""},
  };
  for (const Refused& r : cases) {
    SCOPED_TRACE(r.name);
    for (const bool handedOver : {false, true}) {
      Rope rope = caseRope("B(10,L(10),L(1020))");
      insertInto(rope, 5, "xy");  // a finger with an open gap
      const std::string document = documentOf(rope);
      try {
        if (handedOver) {
          eraseFrom(rope, r.position, r.length);
        } else {
          Rope result = erase(rope, r.position, r.length);
        }
        ADD_FAILURE() << "no failure";
      } catch (const FailureError& e) {
        EXPECT_EQ(e.failure().kind, r.kind);
        EXPECT_EQ(e.failure().text, r.text);
      }
      EXPECT_EQ(documentOf(rope), document);
      EXPECT_EQ(invariantFault(rope), "");
    }
  }
}

}  // namespace
}  // namespace ropebench
