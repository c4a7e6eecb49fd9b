/*
 * Registers the rope under three benchmark names: two replay a trace through one mutable editor
 * and differ only in the editor type, while the third derives each version from a given one and
 * returns it. Both adapters render through renderRope, so the rope is flattened into one string.
 */
#include "benchmark_harness.h"
#include "benchmark_registry.h"
#include "rope/rope.h"
#include "rope_editors.h"

namespace ropebench::bench {

namespace {

template <class Editor>
struct ProjectRopeReplay {
  using Document = Editor;
  // The editor must start out as the empty document when default-constructed, since nothing but
  // the trace's insertions fills it.
  static Editor replay(const Trace& trace) {
    Editor editor;
    forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
      editor.insert(position, text);
    });
    return editor;
  }
  static std::string render(const Editor& editor) { return renderRope(editor.rope()); }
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
  registerReplayBenchmarks<ProjectRopeReplay<HandedOverRope>>("rope");
  registerReplayBenchmarks<ProjectRopeReplay<PathCopiedRope>>("rope_path_copy");
  registerHistoryBenchmarks<ProjectRopeHistory>("rope_history");
}

}  // namespace ropebench::bench
