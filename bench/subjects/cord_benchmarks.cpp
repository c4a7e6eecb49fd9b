// absl::Cord is built for appending and slicing, not for inserting in the middle: an
// insertion is a prefix, the text and a suffix joined with the Cord's own operations, and
// a deletion the prefix and the suffix after the deleted bytes. Subcord shares the
// Cord's nodes rather than copying bytes, so either costs a few tree operations.
#include <absl/strings/cord.h>
#include <absl/strings/string_view.h>

#include "harness/benchmark_harness.h"
#include "harness/benchmark_registry.h"
#include "harness/history_patches.h"
#include "harness/whole_history_harness.h"

namespace ropebench::bench {

namespace {

// Replays longer than this take seconds each; one timed replay of them is enough.
constexpr std::size_t kInsertsTimedOnce = 100'000;

void cordInsert(absl::Cord& cord, std::int32_t position, std::string_view text) {
  const auto at = static_cast<std::size_t>(position);
  absl::Cord changed = cord.Subcord(0, at);
  changed.Append(absl::string_view(text.data(), text.size()));
  changed.Append(cord.Subcord(at, cord.size() - at));
  cord = std::move(changed);
}

void cordErase(absl::Cord& cord, std::int32_t position, std::int32_t length) {
  const auto at = static_cast<std::size_t>(position);
  const auto end = at + static_cast<std::size_t>(length);
  absl::Cord changed = cord.Subcord(0, at);
  changed.Append(cord.Subcord(end, cord.size() - end));
  cord = std::move(changed);
}

struct CordReplay {
  using Document = absl::Cord;
  static absl::Cord replay(const Trace& trace) {
    absl::Cord cord;
    forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
      cordInsert(cord, position, text);
    });
    return cord;
  }
  static std::string render(const absl::Cord& cord) { return std::string(cord); }
};

struct CordWholeHistory {
  using Document = absl::Cord;
  static absl::Cord replay(const History& history) {
    absl::Cord cord(absl::string_view(history.startContent.data(), history.startContent.size()));
    forEachPatch(
        history,
        [&](std::int32_t position, std::int32_t deleted) { cordErase(cord, position, deleted); },
        [&](std::int32_t position, std::string_view text) { cordInsert(cord, position, text); });
    return cord;
  }
  static std::string render(const absl::Cord& cord) { return std::string(cord); }
};

}  // namespace

void registerCordBenchmarks() {
  const auto timeLongTracesOnce = [](benchmark::internal::Benchmark* registered,
                                     const Trace& trace) {
    if (countInserts(trace, trace.size()) > kInsertsTimedOnce) {
      registered->Iterations(1)->Repetitions(1);
    }
  };
  registerReplayBenchmarks<CordReplay>("cord", timeLongTracesOnce);
  registerWholeHistoryBenchmarks<CordWholeHistory>("whole_cord", timeLongTracesOnce);
}

}  // namespace ropebench::bench
