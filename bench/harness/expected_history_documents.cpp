/*
 * Replays a history's patches on a plain std::string to get the expected document after a given
 * number of them. For the end document the expected length and digest come from the history
 * itself, and the string replay is checked against them. If that check fails, or there is no end
 * digest, the distrust text is passed on to the expectation for every patch count.
 */
#include "harness/expected_history_documents.h"

#include <algorithm>
#include <map>
#include <utility>

#include "harness/history_patches.h"
#include "sha256.h"

namespace ropebench::bench {

namespace {

// Clamps while still signed, so a negative value becomes 0 instead of a huge size_t.
std::size_t clamped(std::int64_t value, std::size_t high) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(value, 0, std::int64_t(high)));
}

}  // namespace

std::string modelDocument(const History& history, std::size_t patches) {
  std::string document(history.startContent);
  forEachPatch(
      history, patches,
      [&](std::int32_t position, std::int32_t deleted) {
        const std::size_t from = clamped(position, document.size());
        // Position -3 with 5 deleted gives the range [0, 2) in a ten-byte document: only the part
        // inside it goes. The sum is taken in 64 bits so that it cannot overflow.
        const std::size_t to = clamped(std::int64_t{position} + deleted, document.size());
        if (from < to) document.erase(from, to - from);
      },
      [&](std::int32_t position, std::string_view text) {
        // The size here already reflects this patch's own deletion, which forEachPatch applies
        // first.
        document.insert(clamped(position, document.size()), text);
      });
  return document;
}

const ExpectedDocument& expectedAfterPatches(const History& history, std::size_t patches) {
  static std::map<std::pair<const History*, std::size_t>, ExpectedDocument> computed;
  // Counts beyond the history's end share the entry of the full replay.
  const auto key = std::make_pair(&history, std::min(patches, history.size()));
  if (auto found = computed.find(key); found != computed.end()) return found->second;
  const std::string document = modelDocument(history, key.second);
  ExpectedDocument expected{document.size(), test_support::sha256Hex(document), {}};
  expected.distrust = expectedEndDocument(history).distrust;
  return computed.emplace(key, std::move(expected)).first->second;
}

const ExpectedDocument& expectedEndDocument(const History& history) {
  static std::map<const History*, ExpectedDocument> computed;
  if (auto found = computed.find(&history); found != computed.end()) return found->second;
  ExpectedDocument expected;
  // A negative endLength marks a history without endContent; length and digest then keep their
  // defaults.
  if (history.endLength < 0) {
    expected.distrust = std::string(history.name) + " has no endContent to check against";
  } else {
    expected.length = static_cast<std::size_t>(history.endLength);
    expected.sha256 = std::string(history.endSha256);
    const std::string document = modelDocument(history, history.size());
    const std::string problem = describeMismatch(document, expected);
    if (!problem.empty()) {
      expected.distrust = "a std::string replaying " + std::string(history.name) +
                          " does not reach its endContent: " + problem;
    }
  }
  return computed.emplace(&history, std::move(expected)).first->second;
}

}  // namespace ropebench::bench
