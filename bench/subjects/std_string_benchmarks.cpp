/*
 * Replays traces and whole patch histories on a plain std::string, using its own insert and erase
 * on one contiguous buffer. The string is both the working document and the rendered result, so
 * render has nothing to convert and just returns a copy.
 */
#include "harness/benchmark_harness.h"
#include "harness/benchmark_registry.h"
#include "harness/history_patches.h"
#include "harness/whole_history_harness.h"

namespace ropebench::bench {

namespace {

// What one reaches for first: every insertion moves the whole tail of the document.
struct StdStringReplay {
  using Document = std::string;
  static std::string replay(const Trace& trace) {
    std::string document;
    forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
      document.insert(static_cast<std::size_t>(position), text);
    });
    return document;
  }
  static std::string render(const std::string& document) { return document; }
};

struct StdStringWholeHistory {
  using Document = std::string;
  static std::string replay(const History& history) {
    // Copies the content into a string of its own, because the patches modify it.
    std::string document(history.startContent);
    forEachPatch(
        history,
        [&](std::int32_t position, std::int32_t deleted) {
          // std::string clamps a count that runs past the end: erasing 99 bytes at 4 from "hippo"
          // leaves "hipp". Only a position beyond the end throws.
          document.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(deleted));
        },
        [&](std::int32_t position, std::string_view text) {
          document.insert(static_cast<std::size_t>(position), text);
        });
    return document;
  }
  static std::string render(const std::string& document) { return document; }
};

}  // namespace

void registerStdStringBenchmarks() {
  registerReplayBenchmarks<StdStringReplay>("std_string");
  registerWholeHistoryBenchmarks<StdStringWholeHistory>("whole_std_string");
}

}  // namespace ropebench::bench
