// absl::Cord is built for appending and slicing, not for inserting in the middle: an
// insertion is a prefix, the text and a suffix joined with the Cord's own operations.
#include <absl/strings/cord.h>
#include <absl/strings/string_view.h>

#include "benchmark_harness.h"
#include "benchmark_registry.h"

namespace ropebench::bench {

namespace {

// Replays longer than this take seconds each; one timed replay of them is enough.
constexpr std::size_t kInsertsTimedOnce = 100'000;

struct CordReplay {
  using Document = absl::Cord;
  static absl::Cord replay(const Trace& trace) {
    absl::Cord cord;
    forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
      const auto at = static_cast<std::size_t>(position);
      absl::Cord changed = cord.Subcord(0, at);
      changed.Append(absl::string_view(text.data(), text.size()));
      changed.Append(cord.Subcord(at, cord.size() - at));
      cord = std::move(changed);
    });
    return cord;
  }
  static std::string render(const absl::Cord& cord) { return std::string(cord); }
};

}  // namespace

void registerCordBenchmarks() {
  registerReplayBenchmarks<CordReplay>(
      "cord", [](benchmark::internal::Benchmark* registered, const Trace& trace) {
        if (countInserts(trace, trace.size()) > kInsertsTimedOnce) {
          registered->Iterations(1)->Repetitions(1);
        }
      });
}

}  // namespace ropebench::bench
