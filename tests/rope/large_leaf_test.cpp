// A leaf of 2^30 bytes or more, where doubling its length for a roomier buffer would
// overflow a 32-bit length: a short insert near its start, into the handed-over rope,
// rewrites the front piece in place.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>

#include "memory/memory.h"
#include "reserved_address_space.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/node.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::printShape;

TEST(LargeLeaf, AShortInsertNearTheStartOfAGigabyteLeafGetsARoomyBufferWithoutOverflow) {
  constexpr std::size_t kSize = std::size_t(1) << 30;
  ropebench::test_support::ReservedAddressSpace space(kSize);
  if (space.bytes() == nullptr) GTEST_SKIP() << "cannot reserve 1 GiB of address space";
  // The piece in front of the insert is copied, so its page must be readable; the rest of
  // the text is only referenced, never read.
  ASSERT_EQ(::mprotect(const_cast<char*>(space.bytes()), 4096, PROT_READ), 0);
  const std::string_view huge(space.bytes(), kSize);

  Rope rope = insertBorrowed(emptyRope(), 0, huge);
  ASSERT_EQ(printShape(rope), "B(1073741824,L(1073741824),L(0))");
  rope = insert(std::move(rope), 1, "xy");

  EXPECT_EQ(printShape(rope), "B(1073741826,B(3,L(3),L(1073741823)),U(L(0)))");
  const Branch* top = asBranch(rope.root());
  const Leaf* front = asLeaf(asBranch(top->left)->left);
  EXPECT_EQ(front->text(), std::string_view("\0xy", 3));
  // Written in place, the front piece has room to keep growing there: the most a leaf
  // that takes inserts can hold. The path-copying build never writes in place.
  if (!kPathCopyBuild) {
    EXPECT_EQ(textCapacity(front->store()), MaxLeafLength);
  }
}

}  // namespace
}  // namespace ropebench
