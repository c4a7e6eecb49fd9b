/*
 * Measures the project's rope in two ways of holding it: handed over from edit to edit, or with
 * the old version still referenced while the next is built. Each way is run on insert-only traces
 * and on whole patch histories, and two further adapters produce a separate version per step. The
 * whole-history replays also report leaf depths, set beside those of an insert-only replay of the
 * trace with the same name.
 */
#include "driver/history_replay.h"
#include "driver/replay.h"
#include "harness/benchmark_harness.h"
#include "harness/benchmark_registry.h"
#include "harness/history_patches.h"
#include "harness/whole_history_harness.h"
#include "measures/rope_walk.h"
#include "rope/rope.h"
#include "subjects/rope_editors.h"

namespace ropebench::bench {

namespace {

// Editor decides how the rope is held; it needs a default constructor that gives the empty
// document, insert, and rope() for rendering.
template <class Editor>
struct ProjectRopeReplay {
  using Document = Editor;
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
    return insertBorrowed(version, position, text);
  }
  static std::string render(const Rope& rope) { return renderRope(rope); }
};

// The leaf depths of the whole history's last document, and of the insert-only replay of
// the same file beside them.
void addDepthCounters(benchmark::State& state, const Rope& rope, const History& history) {
  const LeafDepths whole = leafDepths(rope);
  state.counters["leaves"] = static_cast<double>(whole.leaves);
  state.counters["deepest_leaf"] = whole.deepest;
  state.counters["mean_leaf_depth"] = whole.mean;
  // Histories and traces are matched by name alone. Without a match the insert_only counters are
  // not set at all, rather than reported as zero.
  for (const Trace* trace : catalogue()) {
    if (trace->name != history.name) continue;
    // Replays the entire trace again just to measure its shape, so this function is costly and
    // does not belong inside a timed loop.
    const LeafDepths insertOnly = leafDepths(replay(*trace));
    state.counters["insert_only_leaves"] = static_cast<double>(insertOnly.leaves);
    state.counters["insert_only_deepest_leaf"] = insertOnly.deepest;
    state.counters["insert_only_mean_leaf_depth"] = insertOnly.mean;
  }
}

// The whole history handed over from patch to patch, as replayHistory does it.
struct WholeRopeHandedOver {
  using Document = Rope;
  static Rope replay(const History& history) { return replayHistory(history); }
  static std::string render(const Rope& rope) { return renderRope(rope); }
  // An optional member: adapters such as GapBufferWholeHistory are registered through the same
  // function without having it.
  static void addCounters(benchmark::State& state, const Rope& rope, const History& history) {
    addDepthCounters(state, rope, history);
  }
};

// Each version referenced until the next exists: every erase and insert copies its path.
struct WholeRopePathCopied {
  using Document = PathCopiedRope;
  static PathCopiedRope replay(const History& history) {
    PathCopiedRope editor;
    // An empty startContent skips the insertion, leaving the editor at the empty rope it was
    // constructed with.
    if (!history.startContent.empty()) editor.insert(0, history.startContent);
    forEachPatch(
        history,
        [&](std::int32_t position, std::int32_t deleted) { editor.erase(position, deleted); },
        [&](std::int32_t position, std::string_view text) { editor.insert(position, text); });
    return editor;
  }
  static std::string render(const PathCopiedRope& editor) { return renderRope(editor.rope()); }
  static void addCounters(benchmark::State& state, const PathCopiedRope& editor,
                          const History& history) {
    // Passes on the rope inside the editor, so both ways of replaying are measured by the same
    // counters.
    addDepthCounters(state, editor.rope(), history);
  }
};

// Every version of the whole history kept: one rope per patch.
struct WholeRopeVersions {
  using Version = Rope;
  static Rope start(const History& history) {
    return history.startContent.empty() ? emptyRope()
                                        : insertBorrowed(emptyRope(), 0, history.startContent);
  }
  static Rope next(const Rope& version, const Patch& patch) {
    // Without a deletion this only takes another reference to version, which the caller still
    // holds. The deletion has to precede the insertion because both use patch.position: deleting 3
    // bytes at 1 and inserting "ipp" turns "hello" into "ho" and then "hippo".
    Rope changed = patch.deleted != 0 ? erase(version, patch.position, patch.deleted) : version;
    if (!patch.text.empty())
      changed = insertBorrowed(std::move(changed), patch.position, patch.text);
    // For a patch with no deletion and no text this is version itself, sharing its nodes.
    return changed;
  }
  static std::string render(const Rope& rope) { return renderRope(rope); }
};

}  // namespace

void registerProjectRopeBenchmarks() {
  registerReplayBenchmarks<ProjectRopeReplay<HandedOverRope>>("rope");
  registerReplayBenchmarks<ProjectRopeReplay<PathCopiedRope>>("rope_path_copy");
  registerHistoryBenchmarks<ProjectRopeHistory>("rope_history");
  registerWholeHistoryBenchmarks<WholeRopeHandedOver>("whole_rope");
  registerWholeHistoryBenchmarks<WholeRopePathCopied>("whole_rope_path_copy");
  registerWholeVersionsBenchmarks<WholeRopeVersions>("whole_rope_history");
}

}  // namespace ropebench::bench
