// Where the previous insert into a rope went. Edits of a document cluster, so most
// inserts land in the leaf the one before them used; the finger remembers that leaf, the
// range of positions the descent sends to it and the Branches where the way turned left.
// An insert that lands in that range, and that the leaf takes without changing shape, is
// done right there, without descending (Rope::insertAtFinger, inline in insert); so is an
// erase inside the leaf that leaves it its shape (eraseAtGap).
//
// A finger is recorded only for a path whose every node is this rope's alone, and it
// belongs to one Rope value: it moves with the value, and copying the value ends it
// (see Rope's copy operations). So while a finger lives, nobody else can reach its
// nodes, and the finger may keep them in a state of its own that costs less per insert:
//
//  - The leaf's buffer is a gap buffer (gap_buffer.h): typing at one spot writes only the
//    typed bytes. The leaf's own length field is brought up to date only at sealing.
//  - The leftLength of every Branch where the way turned left, like the leaf's length
//    field, lacks the bytes inserted less the bytes erased since the last sealing (the
//    finger's length less the leaf's); that difference is added once, at sealing.
//
// Sealing restores every node to the exact, contiguous form (closing the gap at the
// leaf's end, where a closed leaf has it anyway). Before a descent, the rope is being
// written and its views are void, so sealFinger moves the bytes behind the gap in place.
// A copy or a look at the nodes from outside (Rope::root) only reads the rope, and the
// views flatten gave of the gap's two pieces must keep reading what they read: when the
// bytes behind the gap would land on themselves, sealForReaders copies the text into a
// fresh buffer instead and keeps the old one here, retired, until the rope is next
// written or dropped. flatten reads an open gap as it is, without writing. The state
// lives here, never in a node, so nodes keep their size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "memory/system_memory.h"
#include "memory/text_store.h"
#include "rope/internal/finger_lines.h"
#include "rope/internal/move_small.h"
#include "rope/internal/node.h"
#include "rope/internal/rules.h"
#include "rope/internal/text_bytes.h"

namespace ropebench {

struct Finger {
  // Paths up to this deep fit the finger itself; deeper ones (the rules let a rope of
  // concatenated edits grow past 90 levels) move the arrays to the heap once.
  static constexpr std::size_t kInline = 64;
  // Relative positions bounded by no Branch on one side: every position of the int32
  // range reaches the leaf on that side.
  static constexpr std::int64_t kUnbounded = std::int64_t(1) << 33;
  // `lowest` of a finger that names no leaf: no position is at or above it.
  static constexpr std::int64_t kNoLeaf = std::numeric_limits<std::int64_t>::max();

  Finger() = default;
  ~Finger();  // frees the retired buffer
  Finger(const Finger&) = delete;
  Finger& operator=(const Finger&) = delete;
  // Like every allocation an insert makes, from systemAllocate.
  static void* operator new(std::size_t bytes) { return systemAllocate(bytes); }
  static void operator delete(void* finger) { systemFree(finger); }

  // Room for a path of `levels` nodes above the leaf, keeping the first `keptTurns` left
  // turns. Both arrays are allocated before either replaces its old one, so a failure
  // leaves the finger as it was.
  void reserve(std::size_t levels, std::size_t keptTurns = 0) {
    if (levels <= capacity) return;
    auto newPath = makeSystemArray<Node*>(levels);
    auto newTurns = makeSystemArray<Branch*>(levels);
    for (std::size_t i = 0; i < keptTurns; ++i)
      newTurns[i] = turnedLeft[i];
    deepPath = std::move(newPath);
    deepTurns = std::move(newTurns);
    path = deepPath.get();
    turnedLeft = deepTurns.get();
    capacity = levels;
  }

  // What an insert at the finger reads and writes, together in the first cache line.
  // A position reaches the leaf when p = position - start has lowest <= p < length +
  // beyond: lowest is 0 below a Branch whose right side holds the leaf, else -kUnbounded
  // (negative positions land in front of the document); beyond is 0 below a Branch
  // whose left side holds it, else kUnbounded (positions past the end append).
  std::int64_t lowest = kNoLeaf;  // and length 0: no leaf
  std::int64_t beyond = 0;
  char* bytes = nullptr;  // the leaf's buffer
  // (gapAt and length, written by every insert, are kept apart: side by side, the
  // compiler packs their two updates into vector instructions that cost more.)
  std::int32_t start = 0;       // the leaf's first position in the document
  std::int32_t gapAt = 0;       // where the gap starts; length when it is at the end (closed)
  std::int32_t limit = 0;       // the most the leaf holds in place: its buffer, within 1024
  std::int32_t length = 0;      // the leaf's text length
  std::int32_t bufferSize = 0;  // bytes the buffer holds: text and gap (length if borrowed)
  Leaf* leaf = nullptr;         // nullptr: nothing remembered
  // The level right above the leaf, as a tagged path entry (path_stack.h), or nullptr:
  // an erase at the finger looks there for a sibling leaf the rest could merge with. It
  // never changes while the finger lives.
  Node* parent = nullptr;
  std::uint32_t depth = 0;  // nodes above the leaf
  std::uint32_t leftTurns = 0;
  Node** path = inlinePath;           // root first (recorded in debug builds only)
  Branch** turnedLeft = inlineTurns;  // their leftLength counts the leaf
  std::size_t capacity = kInline;
  // The buffer a seal for readers moved the leaf's text out of, which views given before
  // it still read; nullptr when there is none. There is one only while no leaf is named.
  char* retired = nullptr;
  TextStore retiredStore = TextStore::Borrowed;
  // The counting queries' lines of this leaf (finger_lines.h), and the lowest text offset an
  // edit of the leaf changed since they last looked, at most gapAt.
  std::int32_t textKept = 0;
  FingerLines lines;

 private:
  SystemArray<Node*> deepPath;
  SystemArray<Branch*> deepTurns;
  Node* inlinePath[kInline];
  Branch* inlineTurns[kInline];
};

// A finger for a rope that has none: the one this thread gave back last, else a new one
// (std::bad_alloc when the system has none). A rope copied and then edited alone again
// needs a new finger at once, since the copy ended its old one.
Finger* takeFinger();
// Ends a rope's finger. The thread keeps one, as new, for the next takeFinger, and frees
// any other.
void giveBackFinger(Finger* finger) noexcept;
// Frees the finger this thread keeps, if any, so that the next rope to need one asks the
// system for it: for tests that fail each of an edit's requests in turn.
void freeSpareFinger() noexcept;

// Counts the leaf row that an insert keeping its leaf's shape takes at position p of a
// leaf of n bytes: rows 1, 3 and 5 put the text in front, behind, or at p.
inline void countLeafRow(std::int64_t p, std::int32_t n) {
  countRule(p <= 0 ? Rule::Row1 : (p >= n ? Rule::Row3 : Rule::Row5));
}

// Where in the finger's leaf an insert at `position` goes, or -1 when the descent would
// not send it there. Rows 1, 3 and 5 of the leaf rules: in front, behind, or at p.
// Typing lands strictly inside the leaf, which one test per side decides.
[[gnu::always_inline]] inline std::int32_t offsetAtFinger(const Finger& f, std::int32_t position) {
  const std::int64_t p = std::int64_t(position) - f.start;
  if (p > 0 && p < f.length) [[likely]]
    return std::int32_t(p);
  if (p < f.lowest || p >= f.length + f.beyond) return -1;
  return p <= 0 ? 0 : f.length;
}

// Names `leaf`, closed, as the finger's. The descent that found it has written the
// `leftTurns` Branches where it turned left into f.turnedLeft, and tells whether it ever
// turned right; `levels` (tagged path entries, root first, see path_stack.h) is its whole
// way, `depth` levels deep, and the leaf starts at `start`.
void rememberPath(Finger& f, Node* const* levels, std::size_t depth, std::uint32_t leftTurns,
                  Leaf* leaf, std::int32_t start, bool rightTurn);

// The insert at `at` of a leaf whose buffer is too small for s, still within 1024 bytes:
// a larger buffer, or s itself over an empty leaf when s is Borrowable.
void regrowAtFinger(Finger& f, std::int32_t at, std::string_view s, Bytes bytes);

// Whether the finger's leaf may be written where it lies: a pooled buffer. A borrowed or
// exact heap text is moved to one first, so that an erase can open a gap in it.
inline bool writableAtFinger(const Finger& f) {
  return textCapacity(f.leaf->store()) > 0;
}
void makeWritableAtFinger(Finger& f);

// Brings the nodes up to date for a writer, before a descent: the bytes behind the gap
// move in place, and the retired buffer goes (see above); nothing to do when they are
// exact. The finger stays.
void sealFinger(Finger& f);
// Brings the nodes up to date for readers, so that the nodes may be looked at or shared,
// leaving every view flatten gave readable and unchanged. Where the bytes behind the gap
// would overwrite themselves, the text moves to a fresh buffer, the old one is retired and
// the leaf is forgotten (so the next insert seals as a writer and frees it). Out of memory,
// it raises std::bad_alloc having changed nothing. Writes nothing when the nodes are exact.
void sealForReaders(Finger& f);
// Frees the retired buffer, if any: for a rope about to be written or dropped.
void releaseRetired(Finger& f);
// Forgets the leaf without sealing: for nodes about to be freed or rebuilt. With no
// length and no lowest position, no position reaches a leaf.
inline void forgetFinger(Finger& f) {
  f.leaf = nullptr;
  f.length = 0;
  f.lowest = Finger::kNoLeaf;
  f.lines.known = FingerLines::kNothingKnown;
}
// Seals for readers, then forgets the leaf: from now on the nodes may be shared.
void endFinger(Finger& f);

// The finger's own checks are on in Debug builds of the rope library: a definition the
// library exports, so that rope.h calls checkFinger exactly when the library has it,
// whatever NDEBUG the including file has.
#ifndef ROPEBENCH_CHECK_FINGER
#define ROPEBENCH_CHECK_FINGER 0
#endif

#if ROPEBENCH_CHECK_FINGER
// Asserts what the finger relies on: every node on its path is unshared, and its leaf
// cannot merge with its sibling.
void checkFinger(const Finger& f, const Node* root);
#endif

}  // namespace ropebench
