#include "replay/replay_modes.h"

#include <array>
#include <utility>

#include "driver/history_replay.h"

namespace ropebench::replay {
namespace {

constexpr std::array<std::pair<std::string_view, Mode>, 3> kModes{{
    {"handed", Mode::Handed},
    {"copied", Mode::Copied},
    {"kept", Mode::Kept},
}};

// Handed over with deletions is the driver's replayHistory; this is the same without them.
Rope replayHandedInsertOnly(const History& history) {
  Rope rope = emptyRope();
  if (!history.startContent.empty()) insertBorrowedInto(rope, 0, history.startContent);
  const std::size_t count = history.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Patch patch = history.patch(i);
    if (!patch.text.empty()) insertBorrowedInto(rope, patch.position, patch.text);
  }
  return rope;
}

template <bool kInsertOnly>
Rope replayCopied(const History& history) {
  // Every edit is made on a rope that is still referenced (`rope`, until the assignment),
  // so nothing is updated in place: each edit copies its path.
  Rope rope = emptyRope();
  if (!history.startContent.empty()) rope = insertBorrowed(rope, 0, history.startContent);
  const std::size_t count = history.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Patch patch = history.patch(i);
    if (!kInsertOnly && patch.deleted != 0) {
      Rope next = erase(rope, patch.position, patch.deleted);
      rope = std::move(next);
    }
    if (!patch.text.empty()) {
      Rope next = insertBorrowed(rope, patch.position, patch.text);
      rope = std::move(next);
    }
  }
  return rope;
}

template <bool kInsertOnly>
Rope replayKept(const History& history, std::vector<Rope>& versions) {
  const std::size_t count = history.size();
  versions.reserve(versions.size() + count + 2);
  versions.push_back(emptyRope());
  if (!history.startContent.empty())
    versions.push_back(insertBorrowed(versions.back(), 0, history.startContent));
  for (std::size_t i = 0; i < count; ++i) {
    const Patch patch = history.patch(i);
    // The version between a patch's deletion and its insertion is not kept: the insert
    // takes it over.
    Rope next = !kInsertOnly && patch.deleted != 0
                    ? erase(versions.back(), patch.position, patch.deleted)
                    : versions.back();
    if (!patch.text.empty()) next = insertBorrowed(std::move(next), patch.position, patch.text);
    versions.push_back(std::move(next));
  }
  return versions.back();
}

}  // namespace

std::string_view modeName(Mode mode) {
  for (const auto& [name, value] : kModes) {
    if (value == mode) return name;
  }
  return "?";
}

std::optional<Mode> modeNamed(std::string_view name) {
  for (const auto& [known, value] : kModes) {
    if (known == name) return value;
  }
  return std::nullopt;
}

Rope replayInMode(const History& history, ReplayChoice choice, std::vector<Rope>& versions) {
  switch (choice.mode) {
    case Mode::Handed:
      return choice.insertOnly ? replayHandedInsertOnly(history) : replayHistory(history);
    case Mode::Copied:
      return choice.insertOnly ? replayCopied<true>(history) : replayCopied<false>(history);
    case Mode::Kept:
      return choice.insertOnly ? replayKept<true>(history, versions)
                               : replayKept<false>(history, versions);
  }
  return emptyRope();
}

}  // namespace ropebench::replay
