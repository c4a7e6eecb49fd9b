// libstdc++'s rope extension: reference-counted, persistent when copied, the closest
// ready-made peer of the project's rope.
#include <ext/rope>

#include "harness/benchmark_harness.h"
#include "harness/benchmark_registry.h"
#include "harness/history_patches.h"
#include "harness/whole_history_harness.h"
#include "subjects/gnu_rope_text.h"

namespace ropebench::bench {

namespace {

struct GnuRopeReplay {
  using Document = __gnu_cxx::crope;
  static __gnu_cxx::crope replay(const Trace& trace) {
    __gnu_cxx::crope rope;
    forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
      // The length is passed along with the pointer because a string_view need not end in a zero
      // byte, and the text may contain one.
      rope.insert(static_cast<std::size_t>(position), text.data(), text.size());
    });
    return rope;
  }
  static std::string render(const __gnu_cxx::crope& rope) { return renderGnuRope(rope); }
};

struct GnuRopeHistory {
  using Version = __gnu_cxx::crope;
  static __gnu_cxx::crope empty() { return {}; }
  // Copying shares the tree; insert then builds new nodes around the shared ones.
  static __gnu_cxx::crope next(const __gnu_cxx::crope& version, std::int32_t position,
                               std::string_view text) {
    // version is const and may still be held by the caller, so the edit goes to a copy and version
    // keeps its content.
    __gnu_cxx::crope changed(version);
    changed.insert(static_cast<std::size_t>(position), text.data(), text.size());
    return changed;
  }
  static std::string render(const __gnu_cxx::crope& rope) { return renderGnuRope(rope); }
};

struct GnuRopeWholeHistory {
  using Document = __gnu_cxx::crope;
  static __gnu_cxx::crope replay(const History& history) {
    // Patch positions count from this content, so the rope begins with it; an empty startContent
    // gives an empty rope.
    __gnu_cxx::crope rope(history.startContent.data(), history.startContent.size());
    forEachPatch(
        history,
        [&](std::int32_t position, std::int32_t deleted) {
          rope.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(deleted));
        },
        [&](std::int32_t position, std::string_view text) {
          rope.insert(static_cast<std::size_t>(position), text.data(), text.size());
        });
    return rope;
  }
  static std::string render(const __gnu_cxx::crope& rope) { return renderGnuRope(rope); }
};

// Supplies a first version and a step from one version to the next, where GnuRopeWholeHistory
// edits a single rope and keeps no earlier state.
struct GnuRopeWholeVersions {
  using Version = __gnu_cxx::crope;
  static __gnu_cxx::crope start(const History& history) {
    return {history.startContent.data(), history.startContent.size()};
  }
  static __gnu_cxx::crope next(const __gnu_cxx::crope& version, const Patch& patch) {
    __gnu_cxx::crope changed(version);
    const auto at = static_cast<std::size_t>(patch.position);
    // The deletion comes first and the insertion reuses the same position: at 1, deleting 3 bytes
    // of "hello" leaves "ho", and inserting "ipp" there gives "hippo". In the other order the
    // erase would remove the new text. A patch that does neither returns a plain copy.
    if (patch.deleted != 0) changed.erase(at, static_cast<std::size_t>(patch.deleted));
    if (!patch.text.empty()) changed.insert(at, patch.text.data(), patch.text.size());
    return changed;
  }
  static std::string render(const __gnu_cxx::crope& rope) { return renderGnuRope(rope); }
};

}  // namespace

// The two replay adapters return only a final document, while the two history adapters hand out
// versions one step at a time, so each kind needs its own registration function.
void registerGnuRopeBenchmarks() {
  registerReplayBenchmarks<GnuRopeReplay>("gnu_rope");
  registerHistoryBenchmarks<GnuRopeHistory>("gnu_rope_history");
  registerWholeHistoryBenchmarks<GnuRopeWholeHistory>("whole_gnu_rope");
  registerWholeVersionsBenchmarks<GnuRopeWholeVersions>("whole_gnu_rope_history");
}

}  // namespace ropebench::bench
