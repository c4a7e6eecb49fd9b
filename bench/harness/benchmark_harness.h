// How every structure is timed and checked, so that the numbers of different structures
// differ only in the structure.
//
// A replay structure S provides
//   using Document;  static Document replay(const Trace&);  static std::string render(const
//   Document&);
// and a history structure H, which keeps every version alive,
//   using Version;   static Version empty();
//   static Version next(const Version&, std::int32_t position, std::string_view text);
//   static std::string render(const Version&);
//
// Each iteration is timed with a clock of our own (manual time), so that freeing the
// previous document and checking the last one stay outside the time, as in the program,
// whose timed replay ends before its rope is dropped. The previous document is freed
// before the next replay starts: with two 20 MB histories alive at once, the working set
// would no longer fit the cache and the numbers would measure that instead. A benchmark
// whose final document is not the expected one reports an error instead of a time.
//
// Minor page faults are counted around the timed part too (outside the time): memory a
// structure touches for the first time costs one fault per page, and that cost belongs
// to a fresh process, not to the warm iterations measured here.
//
// A history of the project's rope also reports its two floors (leaf_copy_floor.h,
// memory_floor.h). The memory floor is timed in the same iterations as the history, each
// history build followed by one copy of its bytes, so that both see the same minute of
// this shared machine.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness/expected_documents.h"
#include "harness/trace_inserts.h"
#include "measures/heap_footprint.h"
#include "measures/leaf_copy_floor.h"
#include "measures/memory_floor.h"
#include "measures/page_faults.h"
#include "traces/trace.h"

namespace ropebench::bench {

using BenchmarkTuning = std::function<void(benchmark::internal::Benchmark*, const Trace&)>;

namespace harness {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point start, Clock::time_point stop) {
  return std::chrono::duration<double>(stop - start).count();
}

inline void reportPerInsert(benchmark::State& state, double totalSeconds, std::int64_t faults,
                            std::size_t inserts) {
  const double timedInserts =
      static_cast<double>(state.iterations()) * static_cast<double>(inserts);
  state.counters["inserts"] = static_cast<double>(inserts);
  state.counters["ns_per_insert"] = timedInserts > 0 ? totalSeconds * 1e9 / timedInserts : 0;
  state.counters["minor_faults_per_insert"] =
      timedInserts > 0 ? static_cast<double>(faults) / timedInserts : 0;
}

template <class H>
void buildHistory(const Trace& trace, std::vector<typename H::Version>& versions) {
  versions.push_back(H::empty());
  forEachInsert(trace, kHistoryRecords, [&](std::int32_t position, std::string_view text) {
    versions.push_back(H::next(versions.back(), position, text));
  });
}

// Heap bytes per version that a fresh process needs to hold a whole history, beyond the
// version handles themselves.
template <class H>
std::optional<double> bytesPerRetainedVersion(const Trace& trace) {
  const std::size_t inserts = countInserts(trace, kHistoryRecords);
  if (inserts == 0) return std::nullopt;
  const std::optional<std::int64_t> retained = runInChildProcess([&trace, inserts] {
    std::vector<typename H::Version> versions;
    versions.reserve(inserts + 1);
    const std::int64_t before = heapBytesInUse();
    buildHistory<H>(trace, versions);
    return heapBytesInUse() - before;
  });
  if (!retained) return std::nullopt;
  return static_cast<double>(*retained) / static_cast<double>(inserts);
}

// The floors need a walk over the versions' leaves, which only the project's rope allows.
template <class H>
inline constexpr bool kHasFloors = std::is_same_v<typename H::Version, Rope>;

// Leaf text bytes per version that no earlier version holds.
inline double leafCopyBytesPerVersion(const std::vector<Rope>& versions) {
  if (versions.size() < 2) return 0;
  NewLeafText counter;
  std::size_t bytes = 0;
  for (const Rope& version : versions)
    bytes += counter.add(version);
  return static_cast<double>(bytes) / static_cast<double>(versions.size() - 1);
}

}  // namespace harness

template <class S>
void runReplayBenchmark(benchmark::State& state, const Trace& trace) {
  const ExpectedDocument& expected = expectedFinalDocument(trace);
  if (!expected.distrust.empty()) {
    state.SkipWithError(expected.distrust.c_str());
    return;
  }
  const std::size_t inserts = countInserts(trace, trace.size());
  double totalSeconds = 0;
  std::int64_t faults = 0;
  std::optional<typename S::Document> last;
  for (auto _ : state) {
    last.reset();
    const std::int64_t faultsBefore = minorFaults();
    const auto start = harness::Clock::now();
    last.emplace(S::replay(trace));
    const double seconds = harness::secondsBetween(start, harness::Clock::now());
    faults += minorFaults() - faultsBefore;
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
  }
  if (!last) return;
  const std::string problem = describeMismatch(S::render(*last), expected);
  if (!problem.empty()) {
    state.SkipWithError(("final " + std::string(trace.name) + " " + problem).c_str());
    return;
  }
  harness::reportPerInsert(state, totalSeconds, faults, inserts);
}

template <class H>
void runHistoryBenchmark(benchmark::State& state, const Trace& trace,
                         std::optional<double> bytesPerVersion) {
  const std::size_t inserts = countInserts(trace, kHistoryRecords);
  // Versions checked at the end: a persistent structure must still hold early versions
  // unchanged after every later insertion has been made from them.
  const std::array<std::size_t, 5> checked{0, inserts / 4, inserts / 2, inserts * 3 / 4, inserts};
  for (std::size_t version : checked) {
    const ExpectedDocument& expected = expectedAfterInserts(trace, version);
    if (!expected.distrust.empty()) {
      state.SkipWithError(expected.distrust.c_str());
      return;
    }
  }
  double totalSeconds = 0;
  std::int64_t faults = 0;
  std::optional<MemoryFloor> memoryFloor;
  if constexpr (harness::kHasFloors<H>) {
    // No footprint (a sanitizer's allocator hides it from mallinfo2): no bytes to copy.
    if (bytesPerVersion && *bytesPerVersion > 0) memoryFloor.emplace(*bytesPerVersion, inserts);
  }
  double floorSeconds = 0;
  std::vector<typename H::Version> kept;
  for (auto _ : state) {
    kept.clear();
    kept.reserve(inserts + 1);
    const std::int64_t faultsBefore = minorFaults();
    const auto start = harness::Clock::now();
    harness::buildHistory<H>(trace, kept);
    const double seconds = harness::secondsBetween(start, harness::Clock::now());
    faults += minorFaults() - faultsBefore;
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
    if (memoryFloor) floorSeconds += memoryFloor->copyOnce();
  }
  if (kept.empty()) return;
  for (std::size_t version : checked) {
    const std::string problem =
        describeMismatch(H::render(kept[version]), expectedAfterInserts(trace, version));
    if (!problem.empty()) {
      state.SkipWithError(
          ("version " + std::to_string(version) + " of the history: " + problem).c_str());
      return;
    }
  }
  harness::reportPerInsert(state, totalSeconds, faults, inserts);
  if (bytesPerVersion) state.counters["bytes_per_version"] = *bytesPerVersion;
  if constexpr (harness::kHasFloors<H>) {
    state.counters["leaf_copy_bytes_per_version"] = harness::leafCopyBytesPerVersion(kept);
    if (memoryFloor && inserts > 0) {
      state.counters["memory_floor_ns_per_version"] =
          floorSeconds * 1e9 /
          (static_cast<double>(state.iterations()) * static_cast<double>(inserts));
    }
  }
}

// Registers "<structure>/<trace>" for every trace of the catalogue.
template <class S>
void registerReplayBenchmarks(const std::string& structure, const BenchmarkTuning& tune = {}) {
  for (const Trace* trace : catalogue()) {
    const std::string name = structure + "/" + std::string(trace->name);
    benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(
        name.c_str(), [trace](benchmark::State& state) { runReplayBenchmark<S>(state, *trace); });
    registered->UseManualTime()->Unit(benchmark::kMillisecond);
    if (tune) tune(registered, *trace);
  }
}

// Registers "<structure>/<trace>" for every trace of the catalogue. The memory of every
// trace's history is measured, in child processes, when the first of these benchmarks
// starts: before any of them has left freed nodes in the pools, and only in a process
// that runs them at all.
template <class H>
void registerHistoryBenchmarks(const std::string& structure) {
  struct Footprints {
    bool measured = false;
    std::array<std::optional<double>, 4> bytesPerVersion;
  };
  const auto footprints = std::make_shared<Footprints>();
  const std::array<const Trace*, 4> traces = catalogue();
  for (std::size_t i = 0; i < traces.size(); ++i) {
    const std::string name = structure + "/" + std::string(traces[i]->name);
    benchmark::RegisterBenchmark(
        name.c_str(),
        [footprints, traces, i](benchmark::State& state) {
          if (!footprints->measured) {
            footprints->measured = true;
            for (std::size_t t = 0; t < traces.size(); ++t) {
              footprints->bytesPerVersion[t] = harness::bytesPerRetainedVersion<H>(*traces[t]);
            }
          }
          runHistoryBenchmark<H>(state, *traces[i], footprints->bytesPerVersion[i]);
        })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace ropebench::bench
