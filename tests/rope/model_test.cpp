// Random inserts checked against a plain string, against the general rules and against
// a model of the rules: the document after every step, and on the compared steps the
// shape (the shape the fast paths and the in-place rebuild give must be the one the
// general rules give on a shared copy, and the one shape_model.h gives), every
// leftLength, no intermediate node or root Unary left behind; and earlier versions kept
// alive on the side never changing. Looking at the nodes seals the finger's gap, so the
// steps in between read only the document, through flatten, and let gaps stay open
// across inserts. Some sequences start from the empty rope, others from hand-built ropes
// where the shrinking rules fire. Seeded; a failing seed and step are printed.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "general_insert.h"
#include "hand_built.h"
#include "memory/memory.h"
#include "rope/rope.h"
#include "rope/rule_counts.h"
#include "shape.h"
#include "shape_model.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::invariantFault;
using test_support::printShape;

// Where a sequence starts: the empty rope, or one of the ropes of hand_built.h.
using test_support::Start;

struct Profile {
  const char* name;
  const char* testName;
  Start start;
  int seeds;
  int steps;
  int compareEvery;  // whole-tree comparisons (document, shape) are the costly part
  // Weights of the text length classes: empty, 1, 2..10, 11..300, 1000..1030, 1025..3000.
  std::vector<int> lengthWeights;
  // Weights of the positions: before the document, 0, the end, past the end, anywhere,
  // near the end of a leaf, right behind the previous insert, a few bytes from it.
  std::vector<int> positionWeights;
  // Whether the profile is meant to take the finger's gap through all of its states.
  bool movesGaps = false;
};

const Profile kProfiles[] = {
    {"mostly small",
     "MostlySmall",
     Start::Empty,
     24,
     400,
     1,
     {4, 50, 20, 14, 8, 4},
     {5, 10, 10, 5, 35, 35, 0}},
    {"leaf-sized texts",
     "LeafSized",
     Start::Empty,
     6,
     1500,
     25,
     {2, 20, 10, 40, 18, 10},
     {5, 10, 10, 5, 35, 35, 0}},
    {"typing", "Typing", Start::Empty, 6, 300, 1, {2, 60, 20, 12, 4, 2}, {2, 4, 4, 2, 10, 18, 60}},
    {"hand-built starts",
     "HandBuilt",
     Start::HandBuilt,
     1500,
     8,
     1,
     {4, 40, 40, 10, 4, 2},
     {4, 4, 4, 4, 14, 60, 10}},
    {"deep spines",
     "DeepSpines",
     Start::DeepSpine,
     60,
     30,
     1,
     {4, 40, 40, 10, 4, 2},
     {4, 4, 4, 4, 14, 50, 20}},
    {"open gaps",
     "OpenGaps",
     Start::Empty,
     8,
     800,
     10,
     {2, 55, 25, 14, 3, 1},
     {2, 3, 3, 2, 8, 10, 40, 32},
     true},
};

class Model {
 public:
  explicit Model(unsigned seed) : random_(seed) {}

  std::int32_t position(const std::vector<int>& weights, const Rope& rope, std::int32_t length,
                        std::int32_t behindPrevious) {
    switch (pick(weights)) {
      case 0:
        return -std::int32_t(random_() % 100 + 1);
      case 1:
        return 0;
      case 2:
        return length;
      case 3:
        return length + std::int32_t(random_() % 100 + 1);
      case 4:
        return length == 0 ? 0 : std::int32_t(random_() % std::uint32_t(length));
      case 6:
        return behindPrevious;  // typing: the finger's case
      case 7:                   // on either side of the finger's gap
        return behindPrevious + std::int32_t(random_() % 33) - 16;
      default: {
        // Near the end of a leaf: where merges happen, and the shrinking rules with them.
        std::vector<std::int32_t> ends;
        std::int32_t at = 0;
        for (std::string_view t : flatten(rope))
          ends.push_back(at += std::int32_t(t.size()));
        return ends[random_() % ends.size()] + std::int32_t(random_() % 5) - 2;
      }
    }
  }

  const std::string& text(const std::vector<int>& weights) {
    static const int bounds[][2] = {{0, 0}, {1, 1}, {2, 10}, {11, 300}, {1000, 1030}, {1025, 3000}};
    const int* range = bounds[pick(weights)];
    std::size_t length = std::size_t(range[0] + int(random_() % unsigned(range[1] - range[0] + 1)));
    std::string t(length, ' ');
    for (char& c : t)
      c = char('a' + random_() % 26);
    texts_.push_back(std::move(t));  // texts must outlive the ropes that borrow them
    return texts_.back();
  }

  bool chance(int percent) { return int(random_() % 100) < percent; }
  std::uint32_t below(std::uint32_t bound) { return std::uint32_t(random_() % bound); }

 private:
  int pick(const std::vector<int>& weights) {
    int total = 0;
    for (int w : weights)
      total += w;
    int r = int(random_() % unsigned(total));
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if ((r -= weights[i]) < 0) return int(i);
    }
    return int(weights.size()) - 1;
  }

  std::mt19937 random_;
  std::deque<std::string> texts_;
};

std::string modelInsert(const std::string& document, std::int32_t position, std::string_view text) {
  std::size_t at = position < 0 ? 0 : std::min<std::size_t>(std::size_t(position), document.size());
  std::string next = document;
  next.insert(at, text);
  return next;
}

struct Snapshot {
  Rope rope;
  std::string document;
};

void runSeed(const Profile& profile, unsigned seed) {
  Model model(seed);
  const test_support::Choose choose = [&](std::uint32_t bound) { return model.below(bound); };
  Rope rope = test_support::startingRope(profile.start, choose, seed);
  std::string document = documentOf(rope);
  test_support::ShapeModel shapes(rope);
  std::vector<Snapshot> snapshots;
  std::int32_t behindPrevious = 0;
  for (int step = 0; step < profile.steps; ++step) {
    SCOPED_TRACE(testing::Message() << profile.name << " seed " << seed << " step " << step);
    const std::string& text = model.text(profile.lengthWeights);
    std::int32_t position = model.position(profile.positionWeights, rope,
                                           std::int32_t(document.size()), behindPrevious);
    std::string next = modelInsert(document, position, text);
    behindPrevious = std::max(position, 0) + std::int32_t(text.size());
    const bool compare = step % profile.compareEvery == 0;
    // Taken before the insert and dropped again, so a handed-over rope keeps its fast paths.
    const std::string expectedShape =
        compare ? test_support::shapeByGeneralRules(rope, position, text) : "";

    if (model.chance(20)) {
      // Keep the old version: it must come out of the insert untouched.
      Rope kept = rope;
      rope = insert(kept, position, text);
      ASSERT_EQ(documentOf(kept), document);
    } else {
      rope = insert(std::move(rope), position, text);
    }
    document = std::move(next);
    shapes.insert(position, std::int32_t(text.size()));

    if (compare) {
      ASSERT_EQ(invariantFault(rope), "");
      ASSERT_EQ(printShape(rope), expectedShape) << "the rope differs from the general rules";
      ASSERT_TRUE(shapes.matches(rope))
          << "the rules model gives " << shapes.print() << ", the rope " << printShape(rope);
      ASSERT_EQ(documentOf(rope), document);
    } else {
      ASSERT_EQ(documentOf(rope), document);  // through flatten, which leaves a gap open
    }
    if (step % 50 == 0) snapshots.push_back({rope, document});
  }
  ASSERT_EQ(documentOf(rope), document);
  for (const Snapshot& s : snapshots) {
    ASSERT_EQ(invariantFault(s.rope), "") << "a kept version was changed (seed " << seed << ")";
    ASSERT_EQ(documentOf(s.rope), s.document) << "a kept version was changed (seed " << seed << ")";
  }
}

class RandomInserts : public testing::TestWithParam<Profile> {};

TEST_P(RandomInserts, MatchTheStringModelAndKeepOldVersions) {
  const std::size_t nodes = liveNodes(), buffers = liveTextBuffers(), heap = liveHeapTexts();
#if ROPEBENCH_RULE_COUNTS
  const auto countsBefore = ruleCounts();
#endif
  for (int seed = 1; seed <= GetParam().seeds; ++seed) {
    runSeed(GetParam(), unsigned(seed));
    if (HasFatalFailure()) return;
  }
  // Every rope of the run is gone: so is every node and text it owned.
  EXPECT_EQ(liveNodes(), nodes);
  EXPECT_EQ(liveTextBuffers(), buffers);
  EXPECT_EQ(liveHeapTexts(), heap);
#if ROPEBENCH_RULE_COUNTS
  if (GetParam().movesGaps) {
    for (Rule state : {Rule::GapBehind, Rule::GapAhead, Rule::GapToFront, Rule::GapToEnd,
                       Rule::GapSealed, Rule::FingerRegrown}) {
      EXPECT_GT(ruleCounts()[std::size_t(state)], countsBefore[std::size_t(state)])
          << "state " << int(state) << " of the gap was never reached";
    }
  }
#endif
  std::string counts = describeRuleCounts();
  if (!counts.empty()) std::printf("rules reached so far: %s\n", counts.c_str());
}

INSTANTIATE_TEST_SUITE_P(Profiles, RandomInserts, testing::ValuesIn(kProfiles),
                         [](const testing::TestParamInfo<Profile>& info) {
                           return info.param.testName;
                         });

}  // namespace
}  // namespace ropebench
