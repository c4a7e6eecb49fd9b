// Ropes deeper than the 64 levels a path records without growing (the rules let a rope of
// concatenated edits reach 98): inserts along a deep path, handed over (the fast descent
// and the finger) and with every version kept (the copied path), give the same shapes
// and documents as the general rules.
#include <gtest/gtest.h>

#include <string>

#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::deepShape;
using test_support::documentOf;
using test_support::invariantFault;
using test_support::parseRope;
using test_support::printShape;

TEST(DeepRope, InsertsPastSixtyFourLevelsMatchWhetherHandedOverOrKept) {
  for (int levels : {62, 63, 64, 65, 130}) {
    SCOPED_TRACE(levels);
    Rope handedOver = parseRope(deepShape(levels));
    Rope kept = parseRope(deepShape(levels));
    std::string expected = documentOf(kept);
    // Clustered inserts into the deep leaf (the finger's case), then one into the other
    // leaf and back (a new descent each time).
    const std::int32_t positions[] = {12, 13, 14, 15, 3, 20};
    for (std::int32_t position : positions) {
      handedOver = insert(std::move(handedOver), position, "xy");
      Rope previous = kept;
      kept = insert(previous, position, "xy");
      expected.insert(std::size_t(position), "xy");
      ASSERT_EQ(documentOf(handedOver), expected);
      ASSERT_EQ(documentOf(kept), expected);
      ASSERT_EQ(printShape(handedOver), printShape(kept));
      ASSERT_EQ(invariantFault(handedOver), "");
    }
    EXPECT_EQ(printShape(kept).size(), deepShape(levels).size());  // every level kept
  }
}

}  // namespace
}  // namespace ropebench
