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
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expected_documents.h"
#include "heap_footprint.h"
#include "trace_inserts.h"
#include "traces/trace.h"

namespace ropebench::bench {

// The undo histories cover this many records of each trace, which bounds their memory.
inline constexpr std::size_t kHistoryRecords = 20'000;

using BenchmarkTuning = std::function<void(benchmark::internal::Benchmark*, const Trace&)>;

namespace harness {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point start, Clock::time_point stop) {
  return std::chrono::duration<double>(stop - start).count();
}

inline void reportPerInsert(benchmark::State& state, double totalSeconds, std::size_t inserts) {
  const double timedInserts =
      static_cast<double>(state.iterations()) * static_cast<double>(inserts);
  state.counters["inserts"] = static_cast<double>(inserts);
  state.counters["ns_per_insert"] = timedInserts > 0 ? totalSeconds * 1e9 / timedInserts : 0;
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
  std::optional<typename S::Document> last;
  for (auto _ : state) {
    last.reset();
    const auto start = harness::Clock::now();
    last.emplace(S::replay(trace));
    const double seconds = harness::secondsBetween(start, harness::Clock::now());
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
  }
  if (!last) return;
  const std::string problem = describeMismatch(S::render(*last), expected);
  if (!problem.empty()) {
    state.SkipWithError(("final " + std::string(trace.name) + " " + problem).c_str());
    return;
  }
  harness::reportPerInsert(state, totalSeconds, inserts);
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
  std::vector<typename H::Version> kept;
  for (auto _ : state) {
    kept.clear();
    kept.reserve(inserts + 1);
    const auto start = harness::Clock::now();
    harness::buildHistory<H>(trace, kept);
    const double seconds = harness::secondsBetween(start, harness::Clock::now());
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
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
  harness::reportPerInsert(state, totalSeconds, inserts);
  if (bytesPerVersion) state.counters["bytes_per_version"] = *bytesPerVersion;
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

// Registers "<structure>/<trace>" for every trace of the catalogue. Measures the memory
// of each history now, in a child process: call it before any benchmark runs.
template <class H>
void registerHistoryBenchmarks(const std::string& structure) {
  for (const Trace* trace : catalogue()) {
    const std::string name = structure + "/" + std::string(trace->name);
    const std::optional<double> bytesPerVersion = harness::bytesPerRetainedVersion<H>(*trace);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [trace, bytesPerVersion](benchmark::State& state) {
                                   runHistoryBenchmark<H>(state, *trace, bytesPerVersion);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace ropebench::bench
