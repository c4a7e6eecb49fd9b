// The fuzzer's committed corpus, replayed as an ordinary test: every build runs the
// inputs that reach the rarer shrinking rows, not only the clang fuzz build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "rope/rule_counts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace ropebench {
namespace {

TEST(FuzzCorpus, EveryInputReplaysCleanly) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ROPEBENCH_FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // A fault aborts the process, naming the step.
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
  std::string counts = describeRuleCounts();
  if (!counts.empty()) std::printf("rules reached by the corpus: %s\n", counts.c_str());
}

}  // namespace
}  // namespace ropebench
