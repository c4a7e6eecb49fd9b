// The fuzzer's committed corpus, replayed as an ordinary test: every build runs the
// inputs that reach the rarer shrinking rows, not only the clang fuzz build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "edit_replay.h"
#include "rope/rule_counts.h"

namespace ropebench {
namespace {

TEST(FuzzCorpus, EveryInputReplaysCleanly) {
#if ROPEBENCH_RULE_COUNTS
  const auto countsBefore = ruleCounts();
#endif
  int inputs = 0, handBuilt = 0, erasing = 0, ranging = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ROPEBENCH_FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const test_support::EditReplay replay = test_support::replayEdits(bytes.data(), bytes.size());
    EXPECT_EQ(replay.fault, "");
    // The input really was a sequence of checked inserts, not cut short or skipped.
    EXPECT_GT(replay.steps, 0u);
    EXPECT_GT(replay.shapesCompared, 0u);
    EXPECT_GT(replay.documentsCompared, replay.shapesCompared);  // and the final document
    ++inputs;
    handBuilt += replay.handBuiltStart;
    erasing += replay.erasesToo;
    if (replay.rangesToo) {
      ++ranging;
      EXPECT_GT(replay.rangeSteps, 0u) << "an input of range calls made none";
    }
  }
  EXPECT_GT(inputs, 0);
  EXPECT_GT(handBuilt, 0) << "no input starts from a hand-built rope";
  EXPECT_GT(erasing, 0) << "no input erases";
  EXPECT_GT(ranging, 0) << "no input makes range calls";
#if ROPEBENCH_RULE_COUNTS
  // The corpus is kept for the shrinking rows that random sequences seldom reach, and for
  // the depth guard, which edits of a few kilobytes from an ordinary start never reach.
  const std::pair<Rule, const char*> rare[] = {
      {Rule::SL1, "SL1"}, {Rule::SL2, "SL2"}, {Rule::SL3, "SL3"}, {Rule::SL4, "SL4"},
      {Rule::SR1, "SR1"}, {Rule::SR2, "SR2"}, {Rule::SR3, "SR3"}, {Rule::DepthGuard, "DepthGuard"}};
  for (const auto& [rule, name] : rare) {
    EXPECT_GT(ruleCounts()[std::size_t(rule)], countsBefore[std::size_t(rule)])
        << "the corpus no longer reaches " << name;
  }
#endif
  std::string counts = describeRuleCounts();
  if (!counts.empty()) std::printf("rules reached by the corpus: %s\n", counts.c_str());
}

}  // namespace
}  // namespace ropebench
