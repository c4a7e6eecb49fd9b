// How every structure replays the whole histories, timed and checked as the insert-only
// replays are (benchmark_harness.h): manual time around the replay alone, the previous
// document freed before the next replay, minor faults counted outside the time, and the
// final document checked against the history's endContent digest before any time counts.
//
// A whole-history structure W provides
//   using Document;  static Document replay(const History&);
//   static std::string render(const Document&);
// and one that keeps every version, V,
//   using Version;   static Version start(const History&);
//   static Version next(const Version&, const Patch&);   // deletion, then insertion
//   static std::string render(const Version&);
// Rows are "<structure>/<trace>" with the counters patches, ns_per_patch and
// minor_faults_per_patch: every patch of the file counts, whatever it deletes or inserts.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "harness/benchmark_harness.h"
#include "harness/expected_history_documents.h"
#include "harness/trace_inserts.h"
#include "measures/page_faults.h"
#include "traces/history.h"

namespace ropebench::bench {

namespace harness {

inline void reportPerPatch(benchmark::State& state, double totalSeconds, std::int64_t faults,
                           std::size_t patches) {
  const double timed = static_cast<double>(state.iterations()) * static_cast<double>(patches);
  state.counters["patches"] = static_cast<double>(patches);
  state.counters["ns_per_patch"] = timed > 0 ? totalSeconds * 1e9 / timed : 0;
  state.counters["minor_faults_per_patch"] = timed > 0 ? static_cast<double>(faults) / timed : 0;
}

}  // namespace harness

// Extra counters a structure adds from its last document, e.g. the rope's leaf depths.
template <class W>
concept HasDocumentCounters = requires(benchmark::State& state, const typename W::Document& d,
                                       const History& h) {
  W::addCounters(state, d, h);
};

template <class W>
void runWholeHistoryBenchmark(benchmark::State& state, const History& history) {
  const ExpectedDocument& expected = expectedEndDocument(history);
  if (!expected.distrust.empty()) {
    state.SkipWithError(expected.distrust.c_str());
    return;
  }
  double totalSeconds = 0;
  std::int64_t faults = 0;
  std::optional<typename W::Document> last;
  for (auto _ : state) {
    last.reset();
    const std::int64_t faultsBefore = minorFaults();
    const auto start = harness::Clock::now();
    last.emplace(W::replay(history));
    const double seconds = harness::secondsBetween(start, harness::Clock::now());
    faults += minorFaults() - faultsBefore;
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
  }
  if (!last) return;
  const std::string problem = describeMismatch(W::render(*last), expected);
  if (!problem.empty()) {
    state.SkipWithError(("end of " + std::string(history.name) + ": " + problem).c_str());
    return;
  }
  harness::reportPerPatch(state, totalSeconds, faults, history.size());
  if constexpr (HasDocumentCounters<W>) W::addCounters(state, *last, history);
}

template <class V>
void runWholeVersionsBenchmark(benchmark::State& state, const History& history) {
  // The same number of records as the insert-only undo histories, which bounds memory.
  const std::size_t patches = std::min(kHistoryRecords, history.size());
  const std::array<std::size_t, 5> checked{0, patches / 4, patches / 2, patches * 3 / 4, patches};
  for (std::size_t version : checked) {
    const ExpectedDocument& expected = expectedAfterPatches(history, version);
    if (!expected.distrust.empty()) {
      state.SkipWithError(expected.distrust.c_str());
      return;
    }
  }
  double totalSeconds = 0;
  std::int64_t faults = 0;
  std::vector<typename V::Version> kept;
  for (auto _ : state) {
    kept.clear();
    kept.reserve(patches + 1);
    const std::int64_t faultsBefore = minorFaults();
    const auto start = harness::Clock::now();
    kept.push_back(V::start(history));
    for (std::size_t i = 0; i < patches; ++i)
      kept.push_back(V::next(kept.back(), history.patch(i)));
    const double seconds = harness::secondsBetween(start, harness::Clock::now());
    faults += minorFaults() - faultsBefore;
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
  }
  if (kept.empty()) return;
  for (std::size_t version : checked) {
    const std::string problem =
        describeMismatch(V::render(kept[version]), expectedAfterPatches(history, version));
    if (!problem.empty()) {
      state.SkipWithError(
          ("version " + std::to_string(version) + " of the whole history: " + problem).c_str());
      return;
    }
  }
  harness::reportPerPatch(state, totalSeconds, faults, patches);
}

// Registers "<structure>/<trace>" for every history of the catalogue.
template <class W>
void registerWholeHistoryBenchmarks(const std::string& structure,
                                    const BenchmarkTuning& tune = {}) {
  const std::array<const Trace*, 4> traces = catalogue();
  const std::array<const History*, 4> histories = historyCatalogue();
  for (std::size_t i = 0; i < histories.size(); ++i) {
    const History* history = histories[i];
    const std::string name = structure + "/" + std::string(history->name);
    benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(
        name.c_str(),
        [history](benchmark::State& state) { runWholeHistoryBenchmark<W>(state, *history); });
    registered->UseManualTime()->Unit(benchmark::kMillisecond);
    if (tune) tune(registered, *traces[i]);
  }
}

template <class V>
void registerWholeVersionsBenchmarks(const std::string& structure) {
  for (const History* history : historyCatalogue()) {
    const std::string name = structure + "/" + std::string(history->name);
    benchmark::RegisterBenchmark(
        name.c_str(),
        [history](benchmark::State& state) { runWholeVersionsBenchmark<V>(state, *history); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace ropebench::bench
