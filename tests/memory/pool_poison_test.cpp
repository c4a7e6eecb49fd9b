// Under AddressSanitizer with the pools on, memory a pool holds and has not handed out is
// poisoned: a node or text read after its rope is gone, or a read past a block into the
// rest of a run, is reported at that read. Other builds skip these tests (the sanitizer
// builds that send every block to malloc catch the same through malloc's own poison).
#include <gtest/gtest.h>

#include <string>

#include "memory/block_pool.h"
#include "rope/internal/node.h"
#include "rope/rope.h"

namespace ropebench {
namespace {

#if ROPEBENCH_POOL_POISON && !ROPEBENCH_POOL_BYPASS
constexpr bool kPoisoned = true;
#else
constexpr bool kPoisoned = false;
#endif

// The reads the compiler may not leave out.
std::uint32_t readWord(const std::uint32_t* word) {
  return *static_cast<const volatile std::uint32_t*>(word);
}
char readByte(const char* byte) {
  return *static_cast<const volatile char*>(byte);
}

// A rope whose one leaf owns its text: the second insert lands inside the first one's
// borrowed text, so the leaf is rebuilt over a pooled buffer.
Rope ropeWithOwnedText() {
  return insert(insert(emptyRope(), 0, "poisoned"), 4, "-");
}

TEST(PoolPoisonDeathTest, AFreedNodeIsReportedWhereItIsRead) {
  if (!kPoisoned) GTEST_SKIP() << "needs AddressSanitizer with the pools on";
  EXPECT_DEATH(
      {
        const Node* leaf = nullptr;
        {
          const Rope rope = ropeWithOwnedText();
          leaf = rope.root();
        }
        readWord(&leaf->header);
      },
      "use-after-poison");
}

TEST(PoolPoisonDeathTest, AFreedTextIsReportedWhereItIsRead) {
  if (!kPoisoned) GTEST_SKIP() << "needs AddressSanitizer with the pools on";
  const Rope rope = ropeWithOwnedText();
  const Leaf* leaf = asLeaf(rope.root());
  ASSERT_EQ(leaf->kind(), NodeKind::Leaf);
  ASSERT_NE(leaf->store(), TextStore::Borrowed);
  ASSERT_EQ(std::string(leaf->text()), "pois-oned");
  EXPECT_DEATH(
      {
        const char* bytes = nullptr;
        {
          const Rope copy = ropeWithOwnedText();
          bytes = asLeaf(copy.root())->bytes;
        }
        readByte(bytes);
      },
      "use-after-poison");
}

// A size no other pool has, so that its first block starts a fresh run.
thread_local constinit BlockPool freshPool{40};

TEST(PoolPoisonDeathTest, TheRestOfARunIsPoisonedUntilHandedOut) {
  if (!kPoisoned) GTEST_SKIP() << "needs AddressSanitizer with the pools on";
  EXPECT_DEATH(
      {
        char* first = static_cast<char*>(freshPool.allocate());
        first[39] = 1;  // the block itself is open
        readByte(first + 40);
      },
      "use-after-poison");
  // Handed out, the next block is open too; released, it is poisoned again.
  char* first = static_cast<char*>(freshPool.allocate());
  char* second = static_cast<char*>(freshPool.allocate());
  second[0] = first[0] = 2;
  freshPool.release(second);
  EXPECT_DEATH(readByte(second), "use-after-poison");
  freshPool.release(first);
}

}  // namespace
}  // namespace ropebench
