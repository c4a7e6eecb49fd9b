// Random inserts and erases checked against a plain string, against the general rules and
// against the rules model (shape_model.h): the document after every step, and on the
// compared steps every invariant of a finished rope (the kinds, every leftLength, no
// root Unary) and that an erase leaves no empty leaf behind, the shape
// the fast paths give against the shape of the general rules on a shared copy and of the
// model; versions kept on the side never change. The steps in between read only the
// document, through flatten, so the finger's gap stays open across inserts and erases.
// Seeded; a failing seed and step are printed.
#include <gtest/gtest.h>

#include <algorithm>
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

using test_support::Start;

struct Profile {
  const char* name;
  Start start;
  int seeds;
  int steps;
  int compareEvery;
  int erasePercent;
  // Weights of the inserted lengths: 1, 2..10, 11..300, 1000..3000.
  std::vector<int> insertWeights;
  // Weights of the erased lengths: 0, 1, 2..10, 11..300, 301..3000, the whole document
  // and more, a negative start reaching into the document.
  std::vector<int> eraseWeights;
  // Weights of where an edit goes: anywhere, near a leaf's end, behind the previous edit
  // (typing, backspace), right at it (forward delete), a few bytes from it.
  std::vector<int> placeWeights;
};

const Profile kProfiles[] = {
    {"Typing",
     Start::Empty,
     10,
     600,
     1,
     35,
     {70, 25, 5, 0},
     {0, 60, 35, 5, 0, 0, 0},
     {5, 5, 60, 20, 10}},
    {"Ranges",
     Start::Empty,
     12,
     400,
     1,
     40,
     {30, 30, 30, 10},
     {3, 15, 20, 30, 25, 3, 4},
     {45, 35, 10, 5, 5}},
    {"LongTexts",
     Start::Empty,
     6,
     300,
     3,
     45,
     {10, 10, 40, 40},
     {2, 10, 10, 30, 40, 4, 4},
     {40, 40, 10, 5, 5}},
    {"HandBuilt",
     Start::HandBuilt,
     1200,
     6,
     1,
     70,
     {40, 40, 15, 5},
     {2, 20, 30, 30, 15, 2, 1},
     {30, 55, 5, 5, 5}},
    // Deeper than the depth guard lets an erase leave a rope: the first erase rebuilds it.
    {"DeepSpines",
     Start::DeepSpine,
     60,
     12,
     1,
     50,
     {40, 40, 15, 5},
     {2, 30, 30, 30, 5, 2, 1},
     {30, 55, 5, 5, 5}},
};

class Draw {
 public:
  explicit Draw(unsigned seed) : random_(seed) {}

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
  std::int32_t between(std::int32_t low, std::int32_t high) {
    return low + std::int32_t(random_() % std::uint32_t(high - low + 1));
  }
  bool chance(int percent) { return int(random_() % 100) < percent; }
  std::uint32_t below(std::uint32_t bound) { return std::uint32_t(random_() % bound); }

  const std::string& text(std::int32_t length) {
    std::string t(std::size_t(length), ' ');
    for (char& c : t)
      c = char('a' + random_() % 26);
    texts_.push_back(std::move(t));  // texts must outlive the ropes that borrow them
    return texts_.back();
  }

 private:
  std::mt19937 random_;
  std::deque<std::string> texts_;
};

std::int32_t place(Draw& draw, const Profile& profile, const Rope& rope, std::int32_t length,
                   std::int32_t previous) {
  switch (draw.pick(profile.placeWeights)) {
    case 0:
      return length == 0 ? 0 : draw.between(0, length);
    case 1: {  // where leaves merge and subtrees go: the shrinking rules' neighbourhoods
      std::vector<std::int32_t> ends;
      std::int32_t at = 0;
      for (std::string_view t : flatten(rope))
        ends.push_back(at += std::int32_t(t.size()));
      return ends[draw.below(std::uint32_t(ends.size()))] + draw.between(-2, 2);
    }
    case 2:
    case 3:
      return previous;
    default:
      return previous + draw.between(-16, 16);
  }
}

// Empty leaves come only from insert (the empty rope's leaf beside a first long text, and
// wherever a long text lands next to it later); an erase never makes one.
int emptyLeaves(const Rope& rope) {
  const std::vector<std::string> leaves = test_support::leafTexts(rope);
  return leaves.size() == 1 ? 0 : int(std::count(leaves.begin(), leaves.end(), std::string()));
}

struct Snapshot {
  Rope rope;
  std::string document;
};

void runSeed(const Profile& profile, unsigned seed) {
  Draw draw(seed);
  const test_support::Choose choose = [&](std::uint32_t bound) { return draw.below(bound); };
  Rope rope = test_support::startingRope(profile.start, choose, seed);
  std::string document = documentOf(rope);
  test_support::ShapeModel shapes(rope);
  std::vector<Snapshot> snapshots;
  std::int32_t previous = 0;
  for (int step = 0; step < profile.steps; ++step) {
    SCOPED_TRACE(testing::Message() << profile.name << " seed " << seed << " step " << step);
    const auto n = std::int32_t(document.size());
    const bool erasing = n > 0 && draw.chance(profile.erasePercent);
    const bool compare = step % profile.compareEvery == 0;
    const bool keepOld = draw.chance(20);
    std::int32_t position = place(draw, profile, rope, n, previous);
    std::string expectedShape;
    const int emptyBefore = compare ? emptyLeaves(rope) : 0;
    if (erasing) {
      static const std::int32_t bounds[][2] = {{0, 0},      {1, 1},   {2, 10}, {11, 300},
                                               {301, 3000}, {0, 100}, {1, 300}};
      const int kind = draw.pick(profile.eraseWeights);
      std::int32_t length = draw.between(bounds[kind][0], bounds[kind][1]);
      if (kind == 5) {
        position = draw.between(-3, 0);
        length += n;
      } else if (kind == 6) {
        position = -draw.between(1, 100);
      } else if (draw.chance(50)) {
        position -= length;  // a backspace: the range ends where the edit was
      }
      if (compare) expectedShape = test_support::shapeByGeneralErase(rope, position, length);
      const std::size_t from = std::size_t(std::clamp(position, 0, n));
      const std::size_t to =
          std::size_t(std::clamp<std::int64_t>(std::int64_t(position) + length, 0, n));
      std::string next = document;
      if (from < to) next.erase(from, to - from);
      if (keepOld) {
        Rope kept = rope;
        rope = erase(kept, position, length);
        ASSERT_EQ(documentOf(kept), document);
      } else {
        eraseFrom(rope, position, length);
      }
      document = std::move(next);
      shapes.erase(position, length);
      previous = std::int32_t(from);
    } else {
      const std::int32_t lengths[][2] = {{1, 1}, {2, 10}, {11, 300}, {1000, 3000}};
      const int kind = draw.pick(profile.insertWeights);
      const std::string& text = draw.text(draw.between(lengths[kind][0], lengths[kind][1]));
      if (compare) expectedShape = test_support::shapeByGeneralRules(rope, position, text);
      const std::size_t at = std::size_t(std::clamp(position, 0, n));
      std::string next = document;
      next.insert(at, text);
      if (keepOld) {
        Rope kept = rope;
        rope = insert(kept, position, text);
        ASSERT_EQ(documentOf(kept), document);
      } else {
        insertInto(rope, position, text);
      }
      document = std::move(next);
      shapes.insert(position, std::int32_t(text.size()));
      previous = std::int32_t(at + text.size());
    }

    ASSERT_EQ(documentOf(rope), document);  // through flatten, which leaves a gap open
    if (compare) {
      ASSERT_EQ(invariantFault(rope), "");
      if (erasing) {
        ASSERT_LE(emptyLeaves(rope), emptyBefore) << "an erase left an empty leaf";
      }
      ASSERT_EQ(printShape(rope), expectedShape) << "the rope differs from the general rules";
      ASSERT_TRUE(shapes.matches(rope))
          << "the rules model gives " << shapes.print() << ", the rope " << printShape(rope);
    }
    if (step % 40 == 0) snapshots.push_back({rope, document});
  }
  for (const Snapshot& s : snapshots) {
    ASSERT_EQ(invariantFault(s.rope), "") << "a kept version was changed";
    ASSERT_EQ(documentOf(s.rope), s.document) << "a kept version was changed";
  }
}

class RandomEdits : public testing::TestWithParam<Profile> {};

TEST_P(RandomEdits, MatchTheStringAndTheRulesAndKeepOldVersions) {
  const std::size_t nodes = liveNodes(), buffers = liveTextBuffers(), heap = liveHeapTexts();
  for (int seed = 1; seed <= GetParam().seeds; ++seed) {
    runSeed(GetParam(), unsigned(seed));
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(liveNodes(), nodes);
  EXPECT_EQ(liveTextBuffers(), buffers);
  EXPECT_EQ(liveHeapTexts(), heap);
  std::string counts = describeRuleCounts();
  if (!counts.empty()) std::printf("rules reached so far: %s\n", counts.c_str());
}

INSTANTIATE_TEST_SUITE_P(Profiles, RandomEdits, testing::ValuesIn(kProfiles),
                         [](const testing::TestParamInfo<Profile>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ropebench
