// The views flatten gives stay valid and read the same bytes while the rope keeps its
// value. Copying the rope, assigning it to another and looking at its nodes (root) seal
// its finger, which closes the gap in the leaf's buffer; the views of the two pieces around
// the gap, taken before, must read what they read, on both sides of the gap, whether the
// seal can move the bytes behind the gap in place (they fit in the gap) or must copy the
// text into a fresh buffer (they would overwrite themselves). The old buffer is kept until
// the rope is next written or dropped, and then freed; out of memory, the seal raises and
// leaves the rope and its views as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <forward_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fail_edit_request.h"
#include "live_counts.h"
#include "memory/memory.h"
#include "memory/system_memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/rope_access.h"
#include "rope/internal/rope_nodes.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::invariantFault;
using test_support::kEveryBlockFromTheSystem;

// Borrowed by the ropes, so it outlives them.
const std::string kText60 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";

// A 60-byte leaf with `typed` bytes typed one by one from byte 10 on: its text moves into a
// 128-byte buffer at the first of them, and the gap then sits behind the typed bytes, with
// the leaf's last 50 bytes behind it. Typing 21 leaves a gap of 47 bytes, too small for
// them to move into without overwriting some of themselves; typing 10 leaves 58.
Rope typedRope(int typed) {
  Rope rope = insert(emptyRope(), 0, kText60);
  for (int i = 0; i < typed; ++i)
    rope = insert(std::move(rope), 10 + i, "x");
  return rope;
}
constexpr int kBackLongerThanGap = 21;
constexpr int kBackWithinGap = 10;

// How the rope comes to be sealed; the result is the rope the operation made, if any.
enum class Seal { Copy, CopyAssign, SelfAssign, Root };
const char* sealName(Seal seal) {
  switch (seal) {
    case Seal::Copy:
      return "a copy";
    case Seal::CopyAssign:
      return "assigning it to a rope with an open gap of its own";
    case Seal::SelfAssign:
      return "assigning it to itself";
    case Seal::Root:
      return "root()";
  }
  return "";
}
std::optional<Rope> sealBy(Seal seal, Rope& rope, Rope& target) {
  switch (seal) {
    case Seal::Copy: {
      Rope copy = rope;
      return copy;
    }
    case Seal::CopyAssign:
      target = rope;
      return std::nullopt;
    case Seal::SelfAssign: {
      const Rope& same = rope;
      rope = same;
      return std::nullopt;
    }
    case Seal::Root:
      (void)rope.root();
      return std::nullopt;
  }
  return std::nullopt;
}
constexpr Seal kSeals[] = {Seal::Copy, Seal::CopyAssign, Seal::SelfAssign, Seal::Root};

// Views with the bytes they read when taken.
struct HeldViews {
  std::vector<std::string_view> views;
  std::vector<std::string> bytes;
};
HeldViews holdViews(const Rope& rope) {
  HeldViews held;
  for (std::string_view view : flatten(rope)) {
    held.views.push_back(view);
    held.bytes.emplace_back(view);
  }
  return held;
}
void expectUnchanged(const HeldViews& held) {
  const char* const names[] = {"the front piece", "the back piece"};
  for (std::size_t i = 0; i < held.views.size(); ++i) {
    EXPECT_EQ(std::string(held.views[i]), held.bytes[i]) << (i < 2 ? names[i] : "a view");
  }
}

TEST(FlattenViews, TheReproducersPiecesReadTheSameBytesAfterTheRopeIsSealed) {
  for (int typed : {kBackLongerThanGap, kBackWithinGap}) {
    for (Seal seal : kSeals) {
      SCOPED_TRACE(testing::Message() << typed << " bytes typed, sealed by " << sealName(seal));
      Rope rope = typedRope(typed);
      Rope target = typedRope(15);
      const std::string document = documentOf(rope);
      const HeldViews held = holdViews(rope);
      if (!kPathCopyBuild) {  // which keeps no finger, so no gap: one piece
        ASSERT_TRUE(hasOpenGap(rope));
        ASSERT_EQ(held.views.size(), 2u);
        EXPECT_EQ(held.bytes[0], kText60.substr(0, 10) + std::string(std::size_t(typed), 'x'));
        EXPECT_EQ(held.bytes[1], kText60.substr(10));
      }

      std::optional<Rope> made = sealBy(seal, rope, target);
      EXPECT_FALSE(hasOpenGap(rope));
      expectUnchanged(held);
      EXPECT_EQ(documentOf(rope), document);
      EXPECT_EQ(invariantFault(rope), "");
      if (made) {
        EXPECT_EQ(documentOf(*made), document);
      }
      if (seal == Seal::CopyAssign) {
        EXPECT_EQ(documentOf(target), document);
      }

      // The views belong to the rope, not to what was made from it: they outlive it, and a
      // second look at the nodes changes nothing either.
      made.reset();
      target = emptyRope();
      (void)rope.root();
      expectUnchanged(held);
      EXPECT_EQ(documentOf(rope), document);
    }
  }
}

// A view of a leaf that was never gapped, beside the gapped one, on either side of it.
TEST(FlattenViews, ViewsOfOtherLeavesAndOfBothPiecesSurviveCopiesOfALargerRope) {
  // No two bytes in a row alike, so that a move shows.
  static const auto cycle = [](std::size_t length, char first) {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
      text[i] = char(first + i % 26);
    return text;
  };
  static const std::string left = cycle(600, 'a'), right = cycle(600, 'A'), typed = cycle(200, 'a');
  for (std::int32_t at : {300, 900}) {  // the gapped leaf is the left one, then the right
    SCOPED_TRACE(testing::Message() << "typed at " << at);
    Rope rope = insert(insert(emptyRope(), 0, left), 600, right);
    rope = insert(std::move(rope), at, typed);
    rope = insert(std::move(rope), at + 200, "x");  // 300 bytes behind a gap of 223
    const HeldViews held = holdViews(rope);
    if (!kPathCopyBuild) {
      ASSERT_EQ(held.views.size(), 3u);
    }
    const std::string document = documentOf(rope);
    const Rope copy = rope;
    Rope assigned;
    assigned = rope;
    expectUnchanged(held);
    EXPECT_EQ(documentOf(copy), document);
    EXPECT_EQ(documentOf(assigned), document);
    EXPECT_EQ(invariantFault(copy), "");
  }
}

// The buffer a seal retires lives until the rope is next written or dropped, and no
// longer; a seal that can move the bytes in place takes no buffer at all. A copy ends the
// finger, which then goes too unless it keeps that buffer.
TEST(FlattenViews, TheRetiredBufferGoesWhenTheRopeIsNextWrittenOrDropped) {
  enum class End { NextInsert, Dropped, CopyAssigned, MoveAssigned };
  const struct {
    const char* name;
    End end;
  } ends[] = {{"the next insert", End::NextInsert},
              {"dropping the rope", End::Dropped},
              {"assigning a copy of another rope to it", End::CopyAssigned},
              {"moving another rope into it", End::MoveAssigned}};
  for (int typed : {kBackLongerThanGap, kBackWithinGap}) {
    const std::size_t retired = !kPathCopyBuild && typed == kBackLongerThanGap ? 1 : 0;
    for (Seal seal : {Seal::Copy, Seal::Root}) {
      for (const auto& end : ends) {
        SCOPED_TRACE(testing::Message() << typed << " bytes typed, sealed by " << sealName(seal)
                                        << ", ended by " << end.name);
        const std::size_t atStart = liveTextBuffers();
        std::optional<Rope> rope = typedRope(typed);
        const std::size_t withRope = liveTextBuffers();
        Rope unused;
        sealBy(seal, *rope, unused);  // a copy made is dropped at once
        EXPECT_EQ(liveTextBuffers(), withRope + retired);
        if (seal == Seal::Copy) {  // the finger goes with the copy, or stays for its buffer
          EXPECT_EQ(RopeNodes::finger(*rope) != nullptr, retired == 1);
        }
        const Rope other = emptyRope();
        switch (end.end) {
          case End::NextInsert:
            insertInto(*rope, 5, "y");
            EXPECT_EQ(liveTextBuffers(), withRope);
            EXPECT_EQ(documentOf(*rope).substr(0, 12), "ABCDEyFGHIJx");
            break;
          case End::Dropped:
            rope.reset();
            break;
          case End::CopyAssigned:
            *rope = other;
            break;
          case End::MoveAssigned:
            *rope = emptyRope();
            break;
        }
        if (end.end != End::NextInsert) {  // the rope, if still there, holds no buffer
          EXPECT_EQ(liveTextBuffers(), atStart);
        }
        rope.reset();
        EXPECT_EQ(liveTextBuffers(), atStart);
      }
    }
  }
}

// Sealing for readers may need a buffer; when there is none it raises, and the rope, its
// gap and its views stay as they were (moving the bytes in place instead would change what
// the views read). Each request the seal makes of the system fails in turn.
TEST(FlattenViews, ASealThatRunsOutOfMemoryRaisesAndLeavesTheRopeAndItsViewsAsTheyWere) {
  for (Seal seal : {Seal::Copy, Seal::CopyAssign, Seal::Root}) {
    SCOPED_TRACE(sealName(seal));
    std::size_t failures = 0;
    for (std::size_t nth = 1;; ++nth) {
      SCOPED_TRACE("request " + std::to_string(nth) + " fails");
      ASSERT_LT(nth, 100u) << "the seal never got through";
      Rope rope = typedRope(kBackLongerThanGap);
      Rope target = typedRope(15);
      const std::string document = documentOf(rope), targetDocument = documentOf(target);
      const HeldViews held = holdViews(rope);
      const std::size_t nodes = liveNodes(), buffers = liveTextBuffers();
      std::optional<Rope> made;
      bool raised = false;
      test_support::failEditRequest(nth);
      try {
        made = sealBy(seal, rope, target);
      } catch (const std::bad_alloc&) {
        raised = true;
      }
      const bool failureCame = systemRequestsUntilFailure() == 0;
      failSystemRequest(0);
      expectUnchanged(held);
      EXPECT_EQ(documentOf(rope), document);
      if (!raised) {
        ASSERT_FALSE(failureCame) << "a failed request did not reach the caller";
        break;
      }
      ASSERT_TRUE(failureCame) << "std::bad_alloc without a failed request";
      ++failures;
      EXPECT_TRUE(hasOpenGap(rope) || kPathCopyBuild);
      EXPECT_EQ(documentOf(target), targetDocument);
      EXPECT_TRUE(hasOpenGap(target) || kPathCopyBuild) << "the target was changed";
      EXPECT_EQ(liveNodes(), nodes);
      EXPECT_EQ(liveTextBuffers(), buffers);
    }
    if (kEveryBlockFromTheSystem && !kPathCopyBuild) {
      EXPECT_GT(failures, 0u) << "no request to fail";
    }
  }
}

}  // namespace
}  // namespace ropebench
