// Replaying the compiled-in traces: the shapes the balancing rules give them, the same
// whether the replay hands each version over (nodes reused in place) or keeps it (every
// level copied), and the documents they hold.
#include <gtest/gtest.h>

#include <string>

#include "memory/memory.h"
#include "rope/rope.h"
#include "shape.h"
#include "traces/reference_data.h"
#include "traces/trace.h"

namespace ropebench {
namespace {

using test_support::census;
using test_support::documentOf;
using test_support::invariantFault;
using test_support::printShape;

enum class Versions { HandedOver, Kept };

// Texts go in one after another in record order, because each position refers to the document left
// by the records before it.
Rope replayTrace(const Trace& trace, Versions versions) {
  Rope rope = emptyRope();
  for (std::size_t i = 0; i < trace.size(); ++i) {
    EditRecord record = trace.record(i);
    // An empty text adds no bytes, so skipping it leaves the document as it was, and
    // totalTextLength can still sum over all records.
    if (record.text.empty()) continue;
    if (versions == Versions::HandedOver) {
      rope = insert(std::move(rope), record.position, record.text);
    } else {
      // This second handle keeps the old version alive until the insert has returned, so its nodes
      // are still shared while the new version is built.
      Rope previous = rope;
      rope = insert(previous, record.position, record.text);
    }
  }
  return rope;
}

std::size_t totalTextLength(const Trace& trace) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < trace.size(); ++i)
    total += trace.record(i).text.size();
  return total;
}

// Rows are filled by position, so the order of the fields matters. In each row branches is one
// less than leaves, as in any tree whose branches all have two children.
struct ShapeFigures {
  const Trace* trace;
  int leaves, branches, unaries, shallowest, deepest;
  int emptyLeaves, longLeaves, longestLeaf;  // -1: not part of the reference figures
};

const ShapeFigures kFigures[] = {
    {&traces::svelte, 328, 327, 104, 7, 12, 1, 11, 9798},
    {&traces::rust23, 757, 756, 267, 6, 27, -1, -1, -1},
    {&traces::tesk23, 1257, 1256, 381, 7, 29, -1, -1, -1},
    {&traces::automerge, 2233, 2232, 574, 6, 21, 0, 0, -1},
};

class TraceShapes : public testing::TestWithParam<ShapeFigures> {};

TEST_P(TraceShapes, HandedOverAndKeptReplaysAgree) {
  const Trace& trace = *GetParam().trace;
  Rope handedOver = replayTrace(trace, Versions::HandedOver);
  Rope kept = replayTrace(trace, Versions::Kept);
  // An empty string means that no fault was found.
  EXPECT_EQ(invariantFault(handedOver), "");
  EXPECT_EQ(printShape(handedOver), printShape(kept));
  std::string document = documentOf(handedOver);
  EXPECT_EQ(document, documentOf(kept));
  // Nothing is ever removed, so the document is every text once.
  EXPECT_EQ(document.size(), totalTextLength(trace));
}

TEST_P(TraceShapes, MatchTheReferenceFigures) {
  const ShapeFigures& f = GetParam();
  if (!traces::isReferenceData(*f.trace)) {
    GTEST_SKIP() << f.trace->name << " was built from other data; its figures do not apply";
  }
  Rope rope = replayTrace(*f.trace, Versions::HandedOver);
  test_support::ShapeCensus c = census(rope);
  EXPECT_EQ(c.leaves, f.leaves);
  EXPECT_EQ(c.branches, f.branches);
  EXPECT_EQ(c.unaries, f.unaries);
  EXPECT_EQ(c.shallowest, f.shallowest);
  EXPECT_EQ(c.deepest, f.deepest);
  // A negative figure marks a count with no reference value, so its check is left out.
  if (f.emptyLeaves >= 0) {
    EXPECT_EQ(c.emptyLeaves, f.emptyLeaves);
  }
  if (f.longLeaves >= 0) {
    EXPECT_EQ(c.longLeaves, f.longLeaves);
  }
  if (f.longestLeaf >= 0) {
    EXPECT_EQ(c.longestLeaf, f.longestLeaf);
  }
  // The flattened range yields one text per leaf, empty ones included: svelte's 328 counts its
  // empty leaf too.
  auto texts = flatten(rope);
  EXPECT_EQ(std::distance(texts.begin(), texts.end()), f.leaves);
}

// replayTrace inserts no empty text, so the empty leaf at the end does not stand for a record.
TEST(TraceShapes, SvelteKeepsItsEmptyLeafLast) {
  if (!traces::isReferenceData(traces::svelte)) GTEST_SKIP() << "svelte was built from other data";
  Rope rope = replayTrace(traces::svelte, Versions::HandedOver);
  std::string_view last;
  for (std::string_view text : flatten(rope))
    last = text;
  EXPECT_TRUE(last.empty());
}

TEST(TraceShapes, ReplaysLeaveNothingAllocated) {
  // Counting before the replays keeps whatever is already alive out of the comparison. Each
  // replay's rope is a temporary that dies at the end of its statement, before the counts are read
  // again.
  const std::size_t nodes = liveNodes(), buffers = liveTextBuffers(), heap = liveHeapTexts();
  for (const Trace* trace : catalogue())
    replayTrace(*trace, Versions::HandedOver);
  EXPECT_EQ(liveNodes(), nodes);
  EXPECT_EQ(liveTextBuffers(), buffers);
  EXPECT_EQ(liveHeapTexts(), heap);
}

INSTANTIATE_TEST_SUITE_P(Traces, TraceShapes, testing::ValuesIn(kFigures),
                         [](const testing::TestParamInfo<ShapeFigures>& info) {
                           // The trace's name becomes the test's suffix, so it may hold only
                           // letters, digits and underscores.
                           return std::string(info.param.trace->name);
                         });

}  // namespace
}  // namespace ropebench
