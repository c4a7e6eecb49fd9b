#include "benchmark_harness.h"
#include "benchmark_registry.h"
#include "rope/rope.h"

namespace ropebench::bench {

namespace {

std::string renderRope(const Rope& rope) {
  std::string document;
  for (std::string_view piece : flatten(rope))
    document.append(piece);
  return document;
}

// As the program replays: each insert hands the rope over, so nodes that only the
// replaced version owns may be reused.
struct ProjectRopeReplay {
  using Document = Rope;
  static Rope replay(const Trace& trace) {
    Rope rope = emptyRope();
    forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
      rope = insert(std::move(rope), position, text);
    });
    return rope;
  }
  static std::string render(const Rope& rope) { return renderRope(rope); }
};

// An undo history: every version stays referenced, so every insert copies its path.
struct ProjectRopeHistory {
  using Version = Rope;
  static Rope empty() { return emptyRope(); }
  static Rope next(const Rope& version, std::int32_t position, std::string_view text) {
    return insert(version, position, text);
  }
  static std::string render(const Rope& rope) { return renderRope(rope); }
};

}  // namespace

void registerProjectRopeBenchmarks() {
  registerReplayBenchmarks<ProjectRopeReplay>("rope");
  registerHistoryBenchmarks<ProjectRopeHistory>("rope_history");
}

}  // namespace ropebench::bench
