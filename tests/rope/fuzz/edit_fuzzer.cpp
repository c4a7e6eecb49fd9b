// libFuzzer target over replayEdits (edit_replay.h). Coverage guidance finds the
// rarer growing and shrinking rows that random positions seldom reach; builds with rule
// counts print them at exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edit_replay.h"
#include "rope/rule_counts.h"

namespace {

void printRuleCounts() {
  std::string counts = ropebench::describeRuleCounts();
  if (!counts.empty()) std::fprintf(stderr, "rules reached: %s\n", counts.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(printRuleCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ropebench::test_support::EditReplay replay =
      ropebench::test_support::replayEdits(data, size);
  if (!replay.fault.empty()) {
    std::fprintf(stderr, "rope fault: %s\n", replay.fault.c_str());
    std::abort();
  }
  return 0;
}
