// Out of memory in split, concat, slice and the chunk ranges: each request the call makes of
// the system fails in turn, until the call gets through. Every failure must reach the caller
// as std::bad_alloc, leave the ropes passed as copies as they were (document, shape, counts)
// and leave nothing allocated that was not before; the call that gets through gives what it
// gives without failures. (readFile's case is in rope_file_test.cpp.)
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "fail_edit_request.h"
#include "live_counts.h"
#include "memory/memory.h"
#include "memory/system_memory.h"
#include "rope/internal/node.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::collectCounts;
using test_support::documentOf;
using test_support::kEveryBlockFromTheSystem;
using test_support::Live;
using test_support::live;
using test_support::parseRope;
using test_support::printShape;

// Puts shape, bytes and the numbers from collectCounts into one string, so a failed call that
// restored the text but left a count changed would still show as a difference.
std::string snapshot(const Rope& rope) {
  std::vector<std::uint32_t> counts;
  collectCounts(rope.root(), counts);
  std::string s = printShape(rope) + " " + documentOf(rope) + " counts";
  for (std::uint32_t count : counts)
    s += " " + std::to_string(count);
  return s;
}

// The call on ropes built from `shapes`: handed over when `handedOver`, else on copies of
// `kept`. Returns what describes its results.
using Call = std::function<std::vector<Rope>(std::vector<Rope>& inputs, bool handedOver)>;

// The inputs are kept as shape text, not as ropes, so each round can build fresh ones and a case
// itself holds no nodes that would change the live counts.
struct Case {
  const char* name;
  std::vector<std::string> shapes;
  Call call;
};

std::string describe(const std::vector<Rope>& results) {
  std::string s;
  for (const Rope& rope : results)
    s += printShape(rope) + ":" + documentOf(rope) + ";";
  return s;
}

// A copy leaves inputs[i] holding its rope, so the call works on shared nodes; a move gives the
// call the caller's own hold, and inputs[i] must not be compared afterwards.
Rope pass(std::vector<Rope>& inputs, std::size_t i, bool handedOver) {
  return handedOver ? std::move(inputs[i]) : Rope(inputs[i]);
}

std::vector<Case> cases() {
  const std::string deep = test_support::deepShape(80);
  const auto splitAt = [](std::int32_t at) -> Call {
    return [at](std::vector<Rope>& in, bool handed) {
      auto [front, back] = split(pass(in, 0, handed), at);
      std::vector<Rope> out;
      out.push_back(std::move(front));
      out.push_back(std::move(back));
      return out;
    };
  };
  const Call joinTwo = [](std::vector<Rope>& in, bool handed) {
    std::vector<Rope> out;
    out.push_back(concat(pass(in, 0, handed), pass(in, 1, handed)));
    return out;
  };
  // The handed-over flag is ignored here: slice gets in[0] itself either way, and in the
  // handed-over variant the rope goes when the test clears its inputs.
  const auto sliceOf = [](std::int32_t from, std::int32_t to) -> Call {
    return [from, to](std::vector<Rope>& in, bool) {
      std::vector<Rope> out;
      out.push_back(slice(in[0], from, to));
      return out;
    };
  };
  // Both ranges cover length - 3 bytes but different ones, the first leaving out the front and the
  // second the back, so only their sizes are compared. The answer is wrapped in a rope because a
  // Call returns ropes.
  const Call readBothWays = [](std::vector<Rope>& in, bool) {
    std::string forward, backward;
    for (std::string_view piece : chunks(in[0], 3, in[0].length()))
      forward += piece;
    for (std::string_view piece : reverseChunks(in[0], 0, in[0].length() - 3))
      backward.insert(0, piece);
    std::vector<Rope> out;
    out.push_back(insert(emptyRope(), 0, forward.size() == backward.size() ? "same" : "differ"));
    return out;
  };
  // In the first case offset 1500 falls 500 bytes into the second leaf; the slice from 500 to 3500
  // cuts the first and the last of its four leaves in half.
  return {
      {"split inside a leaf", {"B(2000,B(1000,L(1000),L(1000)),U(L(1000)))"}, splitAt(1500)},
      {"split a deep rope", {deep}, splitAt(15)},
      {"split a long leaf", {"L(3000)"}, splitAt(1200)},
      {"concat merging edge leaves", {"B(600,L(600),L(100))", "L(50)"}, joinTwo},
      {"concat growing a level", {"B(600,L(600),L(600))", "L(600)"}, joinTwo},
      {"concat down the left", {"L(700)", "B(1200,B(600,L(600),L(600)),U(L(600)))"}, joinTwo},
      {"slice", {"B(2000,B(1000,L(1000),L(1000)),B(1000,L(1000),L(1000)))"}, sliceOf(500, 3500)},
      {"chunks of a deep rope", {deep}, readBothWays},
  };
}

class RangesAllocationFailure : public testing::TestWithParam<std::pair<Case, bool>> {};

TEST_P(RangesAllocationFailure, EachFailureRaisesAndLeavesEveryRopeAsItWas) {
  const auto& [c, handedOver] = GetParam();
  const Live atStart = live();
  std::string expected;
  {
    std::vector<Rope> inputs;
    for (const std::string& shape : c.shapes)
      inputs.push_back(parseRope(shape));
    expected = describe(c.call(inputs, handedOver));
  }
  std::size_t failures = 0;
  // A call that makes three requests fails in rounds 1 to 3 and gets through in round 4, which
  // ends the loop with failures at 3.
  for (std::size_t nth = 1;; ++nth) {
    SCOPED_TRACE("request " + std::to_string(nth) + " fails");
    // Stops the test if a call never gets through.
    ASSERT_LT(nth, 1000u);
    // Built anew each round, since a handed-over call uses them up, and before the failure is
    // armed, so that building them is not what fails.
    std::vector<Rope> inputs;
    for (const std::string& shape : c.shapes)
      inputs.push_back(parseRope(shape));
    std::vector<std::string> before;
    for (const Rope& rope : inputs)
      before.push_back(snapshot(rope));
    const Live beforeCall = live();
    // Stays empty when the call throws, which is how the two outcomes are told apart below; an
    // exception of another type is not caught and fails the test.
    std::optional<std::vector<Rope>> results;
    test_support::failEditRequest(nth);
    try {
      results = c.call(inputs, handedOver);
    } catch (const std::bad_alloc&) {
    }
    // Has to be read before the next line resets the request counter; zero means the armed request
    // was reached.
    const bool came = systemRequestsUntilFailure() == 0;
    failSystemRequest(0);
    const bool through = results.has_value();
    if (through) {
      EXPECT_FALSE(came) << "a failed request did not reach the caller";
      EXPECT_EQ(describe(*results), expected);
      results.reset();  // it shares nodes with the inputs
    }
    // Checked in failing rounds and in the one that gets through.
    if (!handedOver) {
      for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(snapshot(inputs[i]), before[i]);
    }
    if (through) break;
    ASSERT_TRUE(came) << "std::bad_alloc without a failed request";
    ++failures;
    if (handedOver) inputs.clear();  // what was handed over is gone; the rest goes now
    // Copied inputs are still alive here, so the count must equal the one taken just before the
    // call; handed-over ones have been cleared, so it must be back at the start.
    EXPECT_EQ(live(), handedOver ? atStart : beforeCall) << "left live by the failed call";
  }
  EXPECT_EQ(live(), atStart);
  // Otherwise a call may find its blocks without asking the system, and no failures at all is a
  // valid outcome.
  if (kEveryBlockFromTheSystem) {
    EXPECT_GT(failures, 0u) << "no request to fail";
  }
}

std::vector<std::pair<Case, bool>> allCases() {
  std::vector<std::pair<Case, bool>> all;
  for (const Case& c : cases()) {
    all.push_back({c, false});
    all.push_back({c, true});
  }
  return all;
}

// GoogleTest wants unique names of letters, digits and underscores: "split a long leaf" becomes
// copy_split_a_long_leaf, and the prefix keeps the two variants of a case apart.
INSTANTIATE_TEST_SUITE_P(EveryRequestInTurn, RangesAllocationFailure, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<std::pair<Case, bool>>& info) {
                           std::string name = info.param.first.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return (info.param.second ? "handed_over_" : "copy_") + name;
                         });

}  // namespace
}  // namespace ropebench
