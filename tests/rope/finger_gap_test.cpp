// A handed-over rope keeps its finger's leaf as a gap buffer and adds the left turns'
// lengths only when sealed. Each case drives one rope through a sequence of inserts that
// moves the gap (behind it, ahead of it, to the leaf's front and end), copies the rope
// while the gap is open, moves the finger to another leaf and back, outgrows the leaf's
// buffer, or ends in a split or merge of the gapped leaf. After every step the document
// is read through flatten, which must not seal; the gap's state is checked where the
// case says (in the build that keeps a finger); at the end (and at each copy) the shape must be the
// one that the same inserts give with every version kept, which never keeps a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "insert_cases.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/rope_access.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::parseRope;
using test_support::printShape;

struct Step {
  std::int32_t position;
  int length;
  enum Then { Nothing, GapOpen, GapClosed, Copy } then = Nothing;
};

struct GapCase {
  const char* name;
  const char* start;  // in the notation of shape.h
  std::vector<Step> steps;
};

const GapCase kCases[] = {
    {"typing at one spot, then behind and ahead of the gap",
     "B(600,L(600),L(600))",
     {{300, 1, Step::GapOpen},
      {301, 2, Step::GapOpen},
      {303, 1},
      {100, 3, Step::GapOpen},  // behind: the gap steps back
      {103, 1},
      {500, 2, Step::GapOpen},  // ahead: it steps forward
      {0, 4, Step::GapOpen},    // to the leaf's front
      {2, 1}}},
    {"the last leaf's end and past it",
     "B(600,L(600),L(500))",
     {{700, 2, Step::GapOpen}, {1102, 1, Step::GapClosed}, {5000, 3}, {650, 1, Step::GapOpen}}},
    {"before the whole document, with no Branch turning right above",
     "B(300,L(300),L(800))",
     {{150, 2, Step::GapOpen}, {-40, 3, Step::GapOpen}, {0, 1}, {160, 5}}},
    {"a copy taken while the gap is open",
     "B(600,L(600),L(600))",
     {{200, 2, Step::GapOpen},
      {50, 1, Step::Copy},
      {51, 1, Step::GapClosed},  // the copy shares the path: copied, no finger
      {52, 1, Step::GapOpen},    // the copied path is this rope's alone again
      {400, 3, Step::Copy},
      {403, 1}}},
    {"the finger moves to another leaf and back",
     "B(600,L(600),B(400,L(400),L(700)))",
     {{100, 1, Step::GapOpen},
      {101, 1},
      {800, 2, Step::GapOpen},  // into the middle leaf: the first leaf is sealed
      {50, 1, Step::GapOpen},   // and back
      {1500, 1},
      {10, 2}}},
    {"the gapped leaf outgrows its buffer",
     "B(60,L(60),L(1000))",
     {{30, 1, Step::GapOpen}, {10, 40}, {12, 1, Step::GapOpen}, {5, 300, Step::GapOpen}, {6, 1}}},
    {"the gapped leaf splits",
     "B(600,L(600),L(600))",
     {{300, 2, Step::GapOpen}, {100, 1, Step::GapOpen}, {200, 700}, {150, 1}, {151, 1}}},
    {"the gapped leaf merges with a sibling that shrank to a leaf",
     "B(20,L(20),B(10,L(10),L(10)))",
     {{10, 2, Step::GapOpen},
      {5, 1, Step::GapOpen},
      {25, 3},    // into the pair: they merge, the Branch above shrinks
      {30, 1}}},  // beside the first leaf, which now merges with it
    {"an empty text at the finger changes nothing",
     "B(600,L(600),L(600))",
     {{300, 2, Step::GapOpen}, {100, 0}, {302, 1}, {700, 0}, {303, 1}}},
};

class FingerGap : public testing::TestWithParam<GapCase> {};

TEST_P(FingerGap, DocumentsAndShapesMatchAHistoryThatKeepsEveryVersion) {
  const GapCase& c = GetParam();
  std::deque<std::string> texts;  // borrowed by the ropes, so they outlive them
  Rope rope = parseRope(c.start);
  std::vector<Rope> versions{parseRope(c.start)};
  std::string document = documentOf(rope);
  std::vector<std::pair<Rope, std::string>> copies;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    texts.emplace_back(std::size_t(step.length), char('A' + i % 26));
    const std::string& text = texts.back();
    rope = insert(std::move(rope), step.position, text);
    versions.push_back(insert(versions.back(), step.position, text));
    const std::size_t at =
        step.position < 0 ? 0 : std::min(std::size_t(step.position), document.size());
    document.insert(at, text);

    ASSERT_EQ(documentOf(rope), document);
    if (kPathCopyBuild) continue;  // which keeps no finger, so no gap: only the documents
    if (step.then == Step::GapOpen) {
      EXPECT_TRUE(hasOpenGap(rope));
    } else if (step.then == Step::GapClosed) {
      EXPECT_FALSE(hasOpenGap(rope));
    }
    if (step.then == Step::Copy) {
      ASSERT_TRUE(hasOpenGap(rope)) << "the case means to copy a rope with an open gap";
      Rope copy = rope;
      EXPECT_FALSE(hasOpenGap(rope)) << "copying seals the original";
      EXPECT_EQ(printShape(copy), printShape(versions.back()));
      copies.emplace_back(std::move(copy), document);
    }
  }
  EXPECT_EQ(printShape(rope), printShape(versions.back()));
  EXPECT_EQ(test_support::invariantFault(rope), "");
  EXPECT_EQ(documentOf(rope), document);
  for (const auto& [copy, held] : copies)
    EXPECT_EQ(documentOf(copy), held) << "a copy changed after the insert that followed it";
}

INSTANTIATE_TEST_SUITE_P(Cases, FingerGap, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GapCase>& info) {
                           return test_support::caseTestName(info.param.name);
                         });

// flatten reads an open gap without writing: the leaf comes out as its two pieces, in
// order, and the rope's nodes are sealed only by looking at them (root) or copying.
TEST(FingerGap, FlattenGivesTheGappedLeafAsTwoPiecesAndSealsNothing) {
  if (kPathCopyBuild) GTEST_SKIP() << "the path-copying build keeps no finger";
  const std::string x = "xy";
  Rope rope = parseRope("B(600,L(600),L(600))");
  rope = insert(std::move(rope), 300, x);
  rope = insert(std::move(rope), 100, x);  // the gap now sits at 102, inside the leaf
  ASSERT_TRUE(hasOpenGap(rope));
  std::vector<std::string> pieces;
  for (std::string_view piece : flatten(rope))
    pieces.emplace_back(piece);
  EXPECT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 102u);
  EXPECT_EQ(pieces[0].substr(100), x);
  EXPECT_EQ(pieces[1].size(), 502u);
  EXPECT_TRUE(hasOpenGap(rope)) << "flatten wrote the rope";
  EXPECT_EQ(printShape(rope), "B(604,L(604),L(600))");
  EXPECT_FALSE(hasOpenGap(rope)) << "looking at the nodes seals them";
  EXPECT_EQ(test_support::leafTexts(rope).size(), 2u);
}

}  // namespace
}  // namespace ropebench
