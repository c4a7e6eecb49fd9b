#include "measures/memory_floor.h"

#include <gtest/gtest.h>

#include <string>

namespace ropebench::bench {
namespace {

// A fraction of a byte per version is spread over the versions, never dropped: 2.5 bytes
// per version over four versions copy 3, 2, 3 and 2 bytes, one after the other.
TEST(MemoryFloor, CopiesEachVersionsBytesBackToBack) {
  MemoryFloor floor(2.5, 4);
  ASSERT_EQ(floor.regionSize(), 10u);
  EXPECT_GE(floor.copyOnce(), 0.0);
  EXPECT_EQ(std::string(floor.region(), floor.regionSize()), "abcababcab");
  // A second copy writes the same bytes to the same place: the region is reused.
  floor.copyOnce();
  EXPECT_EQ(std::string(floor.region(), floor.regionSize()), "abcababcab");
}

TEST(MemoryFloor, NoBytesNoCopies) {
  MemoryFloor floor(0, 100);
  EXPECT_EQ(floor.regionSize(), 0u);
  EXPECT_GE(floor.copyOnce(), 0.0);
}

}  // namespace
}  // namespace ropebench::bench
