#include "measures/fresh_memory_floor.h"

#include <gtest/gtest.h>

#include "memory/memory.h"

namespace ropebench::bench {
namespace {

// Whatever it writes, whole blocks or a part of the last, every block goes back.
TEST(FreshMemoryFloor, WritesTheBytesAndGivesEveryBlockBack) {
  const std::size_t before = liveTextBuffers();
  for (std::int64_t bytes : {std::int64_t{0}, std::int64_t{1}, std::int64_t{1024},
                             std::int64_t{3 * 1024 + 7}, std::int64_t{4 * 1024 * 1024}}) {
    EXPECT_GE(writeFreshMemory(bytes), 0.0) << bytes;
    EXPECT_EQ(liveTextBuffers(), before) << bytes;
  }
}

}  // namespace
}  // namespace ropebench::bench
