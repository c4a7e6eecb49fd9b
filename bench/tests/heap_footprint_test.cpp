#include "measures/heap_footprint.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace ropebench::bench {
namespace {

// Keeps the compiler from leaving out allocations that nothing reads.
char* volatile gKeptLarge = nullptr;

TEST(HeapFootprint, CountsWhatTheChildKeeps) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's allocator keeps books that mallinfo2 does not see";
#endif
  constexpr std::int64_t kKept = 3 << 20;
  const std::int64_t parentBefore = heapBytesInUse();
  const std::optional<std::int64_t> retained = runInChildProcess([] {
    const std::int64_t before = heapBytesInUse();
    // Small blocks and one large (mapped) block: both count.
    auto* small = new std::vector<std::unique_ptr<char[]>>();
    for (int i = 0; i < 1024; ++i)
      small->push_back(std::make_unique<char[]>(1024));
    gKeptLarge = new char[2 << 20];
    return heapBytesInUse() - before;
  });
  ASSERT_TRUE(retained);
  EXPECT_GE(*retained, kKept);
  EXPECT_LT(*retained, kKept + (256 << 10));
  // The child's allocations never show in the parent.
  EXPECT_LT(heapBytesInUse() - parentBefore, 64 << 10);
}

TEST(HeapFootprint, AFailingChildGivesNoNumber) {
  EXPECT_FALSE(runInChildProcess([]() -> std::int64_t { throw std::runtime_error("no"); }));
}

}  // namespace
}  // namespace ropebench::bench
