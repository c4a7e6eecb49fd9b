// Every leaf rule, growing and shrinking rule and edge case of insertion, each checked as
// an exact shape and document, once on a rope that stays referenced elsewhere (which must
// not change) and once on a rope handed over to insert (which may be reused in place);
// and the rules model of the randomized tests checked against the same shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "insert_cases.h"
#include "rope/rope.h"
#include "shape.h"
#include "shape_model.h"

namespace ropebench {
namespace {

using test_support::caseRope;
using test_support::documentOf;
using test_support::InsertCase;
using test_support::invariantFault;
using test_support::kInsertCases;
using test_support::parseRope;
using test_support::printShape;

std::string modelInsert(std::string document, std::int32_t position, const std::string& text) {
  std::size_t at = position < 0 ? 0 : std::min<std::size_t>(std::size_t(position), document.size());
  return document.insert(at, text);
}

class InsertRules : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertRules, KeptRopeIsCopiedAndUnchanged) {
  const InsertCase& c = GetParam();
  const std::string text(std::size_t(c.length), 'S');
  Rope before = caseRope(c.before);
  const std::string shapeBefore = printShape(before);
  const std::string documentBefore = documentOf(before);

  Rope after = insert(before, c.position, text);

  EXPECT_EQ(printShape(after), c.after);
  EXPECT_EQ(documentOf(after), modelInsert(documentBefore, c.position, text));
  EXPECT_EQ(invariantFault(after), "");
  EXPECT_EQ(printShape(before), shapeBefore);
  EXPECT_EQ(documentOf(before), documentBefore);
}

TEST_P(InsertRules, HandedOverRopeGivesTheSameResult) {
  const InsertCase& c = GetParam();
  const std::string text(std::size_t(c.length), 'S');
  Rope rope = caseRope(c.before);
  const std::string expected = modelInsert(documentOf(rope), c.position, text);

  rope = insert(std::move(rope), c.position, text);

  EXPECT_EQ(printShape(rope), c.after);
  EXPECT_EQ(documentOf(rope), expected);
  EXPECT_EQ(invariantFault(rope), "");
}

// The model the randomized tests trust (shape_model.h) must give every row's shape too.
TEST(RulesModel, GivesTheShapeOfEveryRow) {
  for (const InsertCase& c : kInsertCases) {
    SCOPED_TRACE(c.name);
    test_support::ShapeModel model(caseRope(c.before));
    model.insert(c.position, c.length);
    EXPECT_EQ(model.print(), c.after);
  }
}

INSTANTIATE_TEST_SUITE_P(AllRules, InsertRules, testing::ValuesIn(kInsertCases),
                         [](const testing::TestParamInfo<InsertCase>& info) {
                           return test_support::caseTestName(info.param.name);
                         });

}  // namespace
}  // namespace ropebench
