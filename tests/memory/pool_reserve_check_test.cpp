// Builds that check reserves (ROPEBENCH_CHECK_RESERVES, on in Debug builds) count what a
// pool reserve still covers and stop at a reserved block it does not, whatever the pool's
// free list and run hold at the time. Without the count, a reserve one block short only
// shows when the pool has no free block and its run ends exactly at the reserve: a node is
// then carved over memory that is not the pool's, and nothing fails until much later.
// Other builds skip these tests.
#include <gtest/gtest.h>

#include "memory/memory.h"

namespace ropebench {
namespace {

#if ROPEBENCH_CHECK_RESERVES
constexpr bool kChecked = true;
#else
constexpr bool kChecked = false;
#endif

constexpr const char* kUncovered = "no reserve covers";

TEST(PoolReserveCheckDeathTest, AReservedBlockPastTheReserveStopsTheProgram) {
  if (!kChecked) GTEST_SKIP() << "needs a build that checks reserves";
  EXPECT_DEATH(
      {
        reserveNodes(0, 2);
        takeReservedSmallNode();
        takeReservedSmallNode();
        takeReservedSmallNode();
      },
      kUncovered);
}

// The way the fault it guards against came about: a block allocated between the reserve
// and the reserved ones spends the reserve, even when the free list happens to serve it.
TEST(PoolReserveCheckDeathTest, AnAllocationBetweenSpendsTheReserve) {
  if (!kChecked) GTEST_SKIP() << "needs a build that checks reserves";
  EXPECT_DEATH(
      {
        releaseSmallNode(allocateSmallNode());  // a free block for the allocation below
        reserveNodes(2, 2);
        allocateSmallNode();
        takeReservedSmallNode();
        takeReservedSmallNode();
      },
      kUncovered);
}

TEST(PoolReserveCheckDeathTest, AReserveCoversItsOwnBlocksAndNoFreeOnes) {
  if (!kChecked) GTEST_SKIP() << "needs a build that checks reserves";
  const std::size_t before = liveNodes();
  reserveNodes(3, 0);
  releaseBranchNode(takeReservedBranchNode());
  reserveNodes(2, 1);  // the last reserve is what counts: two more, not four
  void* first = takeReservedBranchNode();
  void* second = takeReservedBranchNode();
  void* small = takeReservedSmallNode();
  releaseBranchNode(first);
  releaseBranchNode(second);
  releaseSmallNode(small);
  EXPECT_EQ(liveNodes(), before);
  EXPECT_DEATH(
      {
        reserveNodes(2, 0);
        releaseBranchNode(takeReservedBranchNode());  // a free block, but not a reserved one
        takeReservedBranchNode();
        takeReservedBranchNode();
      },
      kUncovered);
}

}  // namespace
}  // namespace ropebench
