/*
 * Replays one history for the given number of rounds, reading the clock just before and after each
 * whole replay. Patch counts are taken beforehand; quartiles, shape and the document check come
 * afterwards from the recorded times and the last round's rope, so none of that work is timed.
 */
#include "replay/replay_rounds.h"

#include <chrono>

namespace ropebench::replay {

ReplayResult timeReplay(const ReplaySubject& subject, ReplayChoice choice, int rounds, bool check) {
  const History& history = subject.history;
  ReplayResult result;
  result.trace = subject.name;
  result.choice = choice;
  result.patches = history.size();
  result.loadMs = subject.loadMs;
  for (std::size_t i = 0; i < history.size(); ++i) {
    const Patch patch = history.patch(i);
    if (!patch.text.empty()) ++result.insertions;
    if (patch.deleted != 0 && !choice.insertOnly) ++result.deletions;
  }

  Rope last = emptyRope();
  std::vector<double> perPatch;
  for (int round = 0; round < rounds; ++round) {
    // The previous round's ropes go before the clock starts, so no round pays for freeing.
    last = emptyRope();
    // Declared inside the loop so that Kept's versions are freed after the clock has stopped, at
    // the end of the round.
    std::vector<Rope> versions;
    const auto start = std::chrono::steady_clock::now();
    Rope rope = replayInMode(history, choice, versions);
    const auto stop = std::chrono::steady_clock::now();
    const std::int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
    result.roundNs.push_back(ns);
    // An empty history counts as 0 instead of dividing by zero. A round of 3,000,000 ns over 2,000
    // patches gives 1,500.
    perPatch.push_back(history.size() ? double(ns) / double(history.size()) : 0.0);
    last = std::move(rope);
  }
  result.nsPerPatch = quartiles(perPatch);
  std::vector<double> roundMs;
  for (std::int64_t ns : result.roundNs)
    roundMs.push_back(double(ns) / 1e6);
  result.medianMs = quartiles(roundMs).median;

  result.length = documentLength(last);
  result.shape = ropeShape(last);
  // With deletions ignored the final document is not the one endContent describes, so the verdict
  // keeps its default.
  if (check && !choice.insertOnly) result.check = checkDocument(last, history, subject.endContent);
  return result;
}

}  // namespace ropebench::replay
