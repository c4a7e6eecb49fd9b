/*
 * Replays insert-only traces and whole patch histories through a single GapBuffer edited in place,
 * and registers both replays with the harness. Positions arrive as signed 32-bit values and are
 * cast to std::size_t, so they must not be negative.
 */
#include "baselines/gap_buffer.h"
#include "harness/benchmark_harness.h"
#include "harness/benchmark_registry.h"
#include "harness/history_patches.h"
#include "harness/whole_history_harness.h"

namespace ropebench::bench {

namespace {

struct GapBufferReplay {
  using Document = GapBuffer;
  static GapBuffer replay(const Trace& trace) {
    GapBuffer buffer;
    forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
      buffer.insert(static_cast<std::size_t>(position), text);
    });
    return buffer;
  }
  static std::string render(const GapBuffer& buffer) { return buffer.toString(); }
};

struct GapBufferWholeHistory {
  using Document = GapBuffer;
  static GapBuffer replay(const History& history) {
    GapBuffer buffer;
    // Goes in before any patch, because the patches' positions count in a document that already
    // holds this text.
    buffer.insert(0, history.startContent);
    forEachPatch(
        history,
        [&](std::int32_t position, std::int32_t deleted) {
          // The buffer throws std::out_of_range for a range past its end instead of clamping it,
          // so deleted must fit what is left after position.
          buffer.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(deleted));
        },
        [&](std::int32_t position, std::string_view text) {
          buffer.insert(static_cast<std::size_t>(position), text);
        });
    return buffer;
  }
  static std::string render(const GapBuffer& buffer) { return buffer.toString(); }
};

}  // namespace

void registerGapBufferBenchmarks() {
  registerReplayBenchmarks<GapBufferReplay>("gap_buffer");
  registerWholeHistoryBenchmarks<GapBufferWholeHistory>("whole_gap_buffer");
}

}  // namespace ropebench::bench
