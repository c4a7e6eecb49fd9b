// rope.h's inline paths must behave alike whatever NDEBUG the including file has: this
// file asks for assertions while the library may be a Release build, which is how a
// user's debug program meets it. It must compile, link and run.
#undef NDEBUG
#include <gtest/gtest.h>

#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

TEST(RopeHeader, LinksAndRunsWhateverTheIncludersNdebug) {
  Rope rope;
  insertInto(rope, 0, "abc");
  insertInto(rope, 3, "d");  // at the finger, through the header's inline path
  eraseFrom(rope, 1, 1);
  EXPECT_EQ(test_support::documentOf(rope), "acd");
}

}  // namespace
}  // namespace ropebench
