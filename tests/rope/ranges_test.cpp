// Range reads: chunks, reverseChunks, substring, byteAt and slice, on every range of small
// ropes of several shapes (leaf edges, empty leaves, Unaries), on ropes whose finger holds an
// open gap (read as it lies, nothing written), and on a rope deeper than a walk's inline room.
#include <gtest/gtest.h>

#include <iterator>
#include <ranges>
#include <string>
#include <vector>

#include "fail_edit_request.h"
#include "io/failure.h"
#include "memory/system_memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/node.h"
#include "rope/internal/rope_access.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::parseRope;

static_assert(std::forward_iterator<ChunkIterator<ChunkOrder::Forward>>);
static_assert(std::forward_iterator<ChunkIterator<ChunkOrder::Backward>>);
static_assert(std::ranges::forward_range<Chunks>);

std::vector<std::string> forwardPieces(const Rope& rope, std::int32_t from, std::int32_t to) {
  std::vector<std::string> pieces;
  for (std::string_view piece : chunks(rope, from, to))
    pieces.emplace_back(piece);
  return pieces;
}

std::vector<std::string> backwardPieces(const Rope& rope, std::int32_t from, std::int32_t to) {
  std::vector<std::string> pieces;
  for (std::string_view piece : reverseChunks(rope, from, to))
    pieces.emplace_back(piece);
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& piece : pieces)
    all += piece;
  return all;
}

// The pieces flatten gives, cut to the range: what the chunk ranges must yield.
std::vector<std::string> expectedPieces(const Rope& rope, std::int32_t from, std::int32_t to) {
  std::vector<std::string> pieces;
  std::int32_t at = 0;
  for (std::string_view text : flatten(rope)) {
    const std::int32_t end = at + std::int32_t(text.size());
    const std::int32_t start = std::max(at, from), stop = std::min(end, to);
    if (start < stop)
      pieces.emplace_back(text.substr(std::size_t(start - at), std::size_t(stop - start)));
    at = end;
  }
  return pieces;
}

// Every range of the rope, and some past its ends, read every way.
void checkEveryRange(const Rope& rope) {
  const std::string document = documentOf(rope);
  const auto n = std::int32_t(document.size());
  for (std::int32_t from = -2; from <= n + 2; ++from) {
    for (std::int32_t to = from; to <= n + 2; ++to) {
      SCOPED_TRACE(testing::Message() << "[" << from << ", " << to << ")");
      const std::int32_t start = std::clamp(from, 0, n), stop = std::clamp(to, 0, n);
      const std::string expected = document.substr(std::size_t(start), std::size_t(stop - start));
      const std::vector<std::string> forward = forwardPieces(rope, from, to);
      ASSERT_EQ(forward, expectedPieces(rope, start, stop));
      std::vector<std::string> backward = backwardPieces(rope, from, to);
      std::reverse(backward.begin(), backward.end());
      ASSERT_EQ(backward, forward);
      ASSERT_EQ(substring(rope, from, to), expected);
      ASSERT_EQ(documentOf(slice(rope, from, to)), expected);
      ASSERT_EQ(chunks(rope, from, to).empty(), expected.empty());
    }
  }
  for (std::int32_t at = 0; at < n; ++at)
    ASSERT_EQ(byteAt(rope, at), document[std::size_t(at)]) << "at " << at;
}

TEST(Ranges, EveryRangeOfEveryShapeReadsTheDocument) {
  const char* shapes[] = {
      "L(0)",
      "L(7)",
      "B(3,L(3),L(4))",
      "B(0,L(0),L(5))",
      "B(5,L(5),L(0))",
      "B(6,B(3,L(3),L(3)),U(L(4)))",
      "B(4,U(L(4)),B(2,L(2),B(0,L(0),L(3))))",
      "B(9,B(4,L(4),B(2,L(2),L(3))),B(6,B(1,L(1),L(5)),U(U(L(2)))))",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    checkEveryRange(parseRope(shape));
  }
}

// The finger's leaf holds its text around a gap, and the leftLengths above it where its way
// turned left lack what was typed since: the reads must see the document all the same,
// without sealing anything.
TEST(Ranges, AFingersOpenGapIsReadAsItLiesWithoutWriting) {
  struct Case {
    const char* name;
    const char* shape;
    std::int32_t at;  // where the typing goes: a leaf on the left, on the right, the root
  };
  const Case cases[] = {
      {"a left leaf", "B(20,B(10,L(a*10),L(b*10)),B(10,L(c*10),L(d*10)))", 14},
      {"a right leaf", "B(20,B(10,L(a*10),L(b*10)),B(10,L(c*10),L(d*10)))", 33},
      {"the root leaf", "L(a*30)", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (kPathCopyBuild) GTEST_SKIP() << "the path-copying build keeps no finger";
    Rope rope = parseRope(c.shape);
    rope = insert(std::move(rope), c.at, "XY");
    rope = insert(std::move(rope), c.at + 2, "Z");
    rope = insert(std::move(rope), c.at - 2, "W");  // moves the gap back: both pieces hold bytes
    ASSERT_TRUE(hasOpenGap(rope));
    const std::forward_list<std::string_view> views = flatten(rope);
    const std::vector<std::string> before(views.begin(), views.end());
    // Read every range but slice, which like a copy seals the finger.
    const std::string document = joined(before);
    const auto n = std::int32_t(document.size());
    for (std::int32_t from = 0; from <= n; ++from) {
      for (std::int32_t to = from; to <= n; ++to) {
        const std::string expected = document.substr(std::size_t(from), std::size_t(to - from));
        ASSERT_EQ(joined(forwardPieces(rope, from, to)), expected) << from << " " << to;
        std::vector<std::string> backward = backwardPieces(rope, from, to);
        std::reverse(backward.begin(), backward.end());
        ASSERT_EQ(joined(backward), expected) << from << " " << to;
        ASSERT_EQ(substring(rope, from, to), expected);
      }
    }
    for (std::int32_t at = 0; at < n; ++at)
      ASSERT_EQ(byteAt(rope, at), document[std::size_t(at)]) << "at " << at;
    EXPECT_TRUE(hasOpenGap(rope)) << "a read sealed the gap";
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), before);
    // The gap's two pieces come as two pieces.
    EXPECT_EQ(forwardPieces(rope, 0, n), before);
    checkEveryRange(rope);  // slice seals it, and the sealed rope reads the same
  }
}

TEST(Ranges, ARopeDeeperThanTheWalksInlineRoomIsWalked) {
  const Rope rope = parseRope(test_support::deepShape(80));
  const std::string document = documentOf(rope);
  const auto n = std::int32_t(document.size());
  EXPECT_EQ(joined(forwardPieces(rope, 0, n)), document);
  std::vector<std::string> backward = backwardPieces(rope, 0, n);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(joined(backward), document);
  // A copy of a started iterator walks on by itself: the two are independent passes.
  auto it = chunks(rope, 0, n).begin();
  auto copy = it;
  ++it;
  EXPECT_NE(it, copy);
  ++copy;
  EXPECT_EQ(it, copy);
  EXPECT_EQ(*it, *copy);
}

// A walk over thousands of leaves asks the system for nothing: its stack is inline.
TEST(Ranges, AWalkOverEveryLeafAllocatesNothing) {
  static const std::string text(700, 'w');
  Rope rope = emptyRope();
  for (int i = 0; i < 3000; ++i)
    rope = concat(std::move(rope), insert(emptyRope(), 0, text));
  const std::int32_t n = rope.length();
  test_support::failEditRequest(1);
  std::size_t bytes = 0, pieces = 0;
  for (std::string_view piece : chunks(rope, 0, n)) {
    bytes += piece.size();
    ++pieces;
  }
  for (std::string_view piece : reverseChunks(rope, 1, n - 1))
    bytes += piece.size();
  const bool asked = systemRequestsUntilFailure() != 1;
  failSystemRequest(0);
  EXPECT_FALSE(asked) << "the walk asked the system for memory";
  EXPECT_EQ(bytes, 2 * std::size_t(n) - 2);
  EXPECT_GE(pieces, 3000u);
}

TEST(Ranges, OutsideTheDocumentByteAtRaisesSubscriptAndABackwardRangeFails) {
  const Rope rope = parseRope("B(3,L(3),L(4))");
  for (std::int32_t at : {-1, 7, 100}) {
    try {
      (void)byteAt(rope, at);
      ADD_FAILURE() << "byteAt(" << at << ") returned";
    } catch (const FailureError& error) {
      EXPECT_EQ(error.failure().kind, FailureKind::Subscript);
    }
  }
  EXPECT_THROW((void)chunks(rope, 5, 4), FailureError);
  EXPECT_THROW((void)reverseChunks(rope, 5, 4), FailureError);
  EXPECT_THROW((void)substring(rope, 5, 4), FailureError);
  EXPECT_THROW((void)slice(rope, 5, 4), FailureError);
}

// Nodes only this tree holds, down to the first shared one on every way.
int unsharedNodes(const Node* node) {
  if (node->isShared()) return 0;
  switch (node->kind()) {
    case NodeKind::Unary:
      return 1 + unsharedNodes(asUnary(node)->child);
    case NodeKind::Branch:
      return 1 + unsharedNodes(asBranch(node)->left) + unsharedNodes(asBranch(node)->right);
    default:
      return 1;
  }
}

// A slice shares every node between its edges: it builds a few nodes along each edge only.
TEST(Ranges, ASliceSharesTheNodesBetweenItsEdges) {
  std::string text;
  for (int i = 0; i < 4096; ++i)
    text += char('a' + i % 26);
  Rope rope = emptyRope();
  for (int i = 0; i < 1000; ++i)
    rope = insert(std::move(rope), rope.length(), std::string_view(text).substr(i % 3000, 300));
  const test_support::ShapeCensus whole = test_support::census(rope);
  const Rope part = slice(rope, 12345, 234567);
  EXPECT_EQ(documentOf(part), documentOf(rope).substr(12345, 234567 - 12345));
  EXPECT_EQ(test_support::invariantFault(part), "");
  // Nodes of the slice not shared with the rope: along the two edges, a few per level.
  EXPECT_LT(unsharedNodes(part.root()), 8 * (whole.deepest + 2));
}

}  // namespace
}  // namespace ropebench
