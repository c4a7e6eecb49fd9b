// Where the previous insert into a rope went. Edits of a document cluster, so most
// inserts land in the leaf the one before them used; the finger remembers that leaf,
// every node on the way to it, the Branches where the way turned left, and the range of
// positions the descent would send to it. An insert in that range finds its leaf
// without descending.
//
// A finger is recorded only for a path whose every node is this rope's alone, and it
// belongs to one Rope value: it moves with the value, and copying the value ends it
// (see Rope's copy operations). So while a finger lives, nobody else can reach its
// nodes: they change only through inserts into this rope, and of those the fast paths
// keep the finger true and every other insert drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "rope/node.h"
#include "rope/system_memory.h"

namespace ropebench {

struct Finger {
  // Paths up to this deep fit the finger itself; deeper ones (the rules let a rope of
  // concatenated edits grow past 90 levels) move the arrays to the heap once.
  static constexpr std::size_t kInline = 64;

  Finger() = default;
  Finger(const Finger&) = delete;
  Finger& operator=(const Finger&) = delete;
  // Like every allocation an insert makes, from systemAllocate.
  static void* operator new(std::size_t bytes) { return systemAllocate(bytes); }
  static void operator delete(void* finger) { systemFree(finger); }

  // Room for a path of `levels` nodes above the leaf. Both arrays are allocated before
  // either replaces its old one, so a failure leaves the finger as it was.
  void reserve(std::size_t levels) {
    if (levels <= capacity) return;
    auto newPath = makeSystemArray<Node*>(levels);
    auto newTurns = makeSystemArray<Branch*>(levels);
    deepPath = std::move(newPath);
    deepTurns = std::move(newTurns);
    path = deepPath.get();
    turnedLeft = deepTurns.get();
    capacity = levels;
  }

  Leaf* leaf = nullptr;  // nullptr: nothing remembered
  // Positions p with from <= p < to reach the leaf; the leaf starts at `start`.
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::int32_t start = 0;
  std::uint32_t depth = 0;  // nodes above the leaf
  std::uint32_t leftTurns = 0;
  Node** path = inlinePath;           // root first
  Branch** turnedLeft = inlineTurns;  // their leftLength counts the leaf
  std::size_t capacity = kInline;

 private:
  SystemArray<Node*> deepPath;
  SystemArray<Branch*> deepTurns;
  Node* inlinePath[kInline];
  Branch* inlineTurns[kInline];
};

}  // namespace ropebench
