#include "measures/leaf_copy_floor.h"

#include <gtest/gtest.h>

#include <string>

#include "shape.h"

namespace ropebench::bench {
namespace {

// Every version stays alive, as in an undo history: an insert into a kept version builds
// a new leaf for the text it changes and shares the rest. The first edit of the first
// version meets nodes held once, as an edit whose old version goes would, and copies the
// leaf; once older versions hold the way, a long leaf's new version names the old bytes
// and writes only the typed ones. The leaves are too long for the two to be merged.
TEST(NewLeafText, CountsOnlyTheLeavesAVersionDoesNotShare) {
  NewLeafText counter;
  const Rope first = test_support::parseRope("B(600,L(600),L(600))");
  EXPECT_EQ(counter.add(first), 1200u);
  EXPECT_EQ(counter.add(first), 0u) << "a version added again holds nothing new";

  const Rope second = insert(first, 1, "x");  // inside the left leaf
  ASSERT_EQ(test_support::printShape(second), "B(601,L(601),L(600))");
  EXPECT_EQ(counter.add(second), 601u);

  const Rope third = insert(second, 700, "yz");  // inside the right leaf
  ASSERT_EQ(test_support::printShape(third), "B(601,L(601),L(602))");
  EXPECT_EQ(counter.add(third), 2u);

  const Rope fourth = insert(third, 0, "w");  // the left leaf, now held by two versions
  ASSERT_EQ(test_support::printShape(fourth), "B(602,L(602),L(602))");
  EXPECT_EQ(counter.add(fourth), 1u);
  EXPECT_EQ(test_support::documentOf(first), std::string(600, 'a') + std::string(600, 'b'))
      << "the kept versions never change";
}

TEST(NewLeafText, BorrowedTextIsNoNewStorage) {
  static const std::string kText = "borrowed from a table that outlives every rope";
  NewLeafText counter;
  const Rope empty = emptyRope();
  EXPECT_EQ(counter.add(empty), 0u);
  const Rope borrowed = insertBorrowed(empty, 0, kText);
  ASSERT_EQ(test_support::leafTexts(borrowed), std::vector<std::string>{kText});
  EXPECT_EQ(counter.add(borrowed), 0u);
  // Written inside a short borrowed text, the leaf's bytes are a copy of its own.
  const Rope copied = insert(borrowed, 4, "-");
  EXPECT_EQ(counter.add(copied), kText.size() + 1);
}

}  // namespace
}  // namespace ropebench::bench
