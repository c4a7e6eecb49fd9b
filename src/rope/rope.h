// A persistent text rope: an immutable tree of byte strings shared between versions.
//
//   Rope r = emptyRope();
//   r = insert(std::move(r), 0, "abc");   // hands the old version over: may update in place
//   Rope s = insert(r, 1, "x");           // r stays referenced, so it is copied, never changed
//   s = erase(std::move(s), 0, 2);        // "axbc" less its first two bytes: "bc"
//
// Which insert to use:
//  - insert / insertInto, for any text: the rope copies the bytes it keeps, once, into
//    buffers it owns, and every version shares them from there. The text may go or change
//    as soon as the call returns.
//  - insertBorrowed / insertBorrowedInto, only for texts that outlive every rope built from
//    them and never change (constant tables, such as the compiled-in traces): a leaf may
//    then reference the caller's bytes instead of copying them. Given a temporary, it
//    leaves ropes that read freed memory.
// The two build the same shapes and the same documents; they differ only in whose memory
// a leaf's bytes may live in.
//
// Threads: ropes that share no nodes may be used on different threads at once (every
// thread has its own node pools, and the empty rope's leaf is never written), and one
// rope may be read with flatten by several threads at once, and with ropeLength of its
// root once root() or a copy has sealed it (see root). Reference counts are plain
// integers, so a rope and every rope that shares nodes with it (its lineage: its versions
// and their copies) belong to one thread at a time. Copying a rope writes (it counts a
// reference, seals and ends the copied rope's finger), as do insert and dropping a rope:
// doing any of these on two threads at once within one lineage is a data race. Hand a
// lineage to another thread only as a whole.
#pragma once

#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>
#include <utility>

#include "rope/chunks.h"
#include "rope/internal/gap_buffer.h"
#include "rope/internal/node_ref.h"
#include "rope/rope_file.h"
#include "rope/rope_ranges.h"

namespace ropebench {

class Rope;
enum class TreeChecks;
// The tree checker of validate.h, which builds with ROPEBENCH_VALIDATE_EDITS run after
// every edit.
void assertValid(const Rope& rope, const char* after);

class Rope {
 public:
  Rope();  // the empty rope: one leaf with empty text
  // A copy shares the tree. It starts without a finger (the cache of where the rope was
  // last edited) and ends the original's: once shared, the tree may not change in place,
  // and every node is brought up to date first (see finger.h), leaving the original's
  // views (flatten) as they were. That may take a buffer for the finger's leaf: out of
  // memory, the copy raises std::bad_alloc, and the original stays as it was, views and
  // all (its root's reference, counted here, goes back with root_). A root already held by
  // its most references (about 2^23 ropes) raises an Overflow failure instead, the same way.
  Rope(const Rope& other) : root_(other.root_), length_(other.length_) {
    if (other.finger_) other.endCopiedFinger();
  }
  // The same for `other`; this rope's old value goes, and with it its views. Raising, it
  // leaves both ropes as they were.
  Rope& operator=(const Rope& other);
  // A moved-from rope may only be assigned to or destroyed.
  Rope(Rope&& other) noexcept
      : root_(std::move(other.root_)),
        length_(other.length_),
        finger_(std::exchange(other.finger_, nullptr)) {}
  Rope& operator=(Rope&& other) noexcept {
    root_ = std::move(other.root_);
    length_ = other.length_;
    Finger* old = std::exchange(finger_, std::exchange(other.finger_, nullptr));
    if (old) dropFinger(old);
    return *this;
  }
  ~Rope() {
    if (finger_) dropFinger(finger_);
  }

  // The document's length in bytes. Reads only.
  [[nodiscard]] std::int32_t length() const { return length_; }

  // The root, for code that walks the nodes (node_view.h). While a finger lives, its leaf and the
  // leftLengths above it are brought up to date first, which writes them: call it (or
  // copy the rope) once before several threads look at the nodes; on a sealed rope it
  // writes nothing. flatten never writes. Like a copy, it leaves the views as they were,
  // and out of memory it raises std::bad_alloc with the rope as it was.
  [[nodiscard]] const Node* root() const {
    if (finger_) sealForReaders(*finger_);
    return root_.get();
  }

 private:
  Rope(NodeRef root, std::int32_t length);
  static void dropFinger(Finger* finger);
  // Ends the finger of a rope being copied. Its tree is shared from now on, so the finger
  // could name nothing until the rope is handed over again: it goes, unless it keeps a
  // buffer that views of the rope still read. Raising, it leaves the rope as it was.
  void endCopiedFinger() const;
  // The common insert, done in the finger's leaf without descending; false, having
  // changed nothing, when the rest of insert has to decide.
  bool insertAtFinger(std::int32_t position, std::string_view text);

  NodeRef root_;
  std::int32_t length_ = 0;  // document length, so an insert that would pass 2^31-1 fails first
  mutable Finger* finger_ = nullptr;  // owned; see finger.h

  friend void insertInto(Rope& rope, std::int32_t position, std::string_view text);
  friend void insertBorrowedInto(Rope& rope, std::int32_t position, std::string_view text);
  friend void eraseFrom(Rope& rope, std::int32_t position, std::int32_t length);
  friend void insertOutOfLine(Rope& rope, std::int32_t position, std::string_view text);
  friend void insertBorrowedOutOfLine(Rope& rope, std::int32_t position, std::string_view text);
  friend std::forward_list<std::string_view> flatten(const Rope& rope);
  friend struct RopeInserter;
  friend struct RopeEraser;
  friend Rope ropeFromRoot(NodeRef root, std::int32_t length);
  friend bool hasOpenGap(const Rope& rope);
  friend struct RopeCounter;
  friend std::string treeFault(const Rope& rope, TreeChecks checks);
  friend struct RopeNodes;
};

[[gnu::always_inline]] inline bool Rope::insertAtFinger(std::int32_t position,
                                                        std::string_view text) {
  Finger* const f = finger_;
  if (f == nullptr) return false;
  const std::int32_t at = offsetAtFinger(*f, position);
  // 1 to limit - length bytes: an empty text, which changes nothing, is left to the rest.
  if (at < 0 || text.size() - 1 >= std::size_t(f->limit - f->length)) return false;
  std::int32_t newLength;
  if (__builtin_add_overflow(length_, std::int32_t(text.size()), &newLength)) return false;
#if ROPEBENCH_CHECK_FINGER
  checkFinger(*f, root_.get());
#endif
  countLeafRow(std::int64_t(position) - f->start, f->length);
  writeAtGap(*f, at, text);
  length_ = newLength;
  return true;
}

// Every insert the finger does not take: a larger buffer for the finger's leaf, a
// descent, a copied path or a rebuild by the balancing rules. The first copies the text
// it keeps, the second may reference it.
void insertOutOfLine(Rope& rope, std::int32_t position, std::string_view text);
void insertBorrowedOutOfLine(Rope& rope, std::int32_t position, std::string_view text);

[[nodiscard]] Rope emptyRope();

// A new rope holding a copy of `text` inserted at byte `position` (clamped to the document by the
// descent: negative inserts in front, past the end appends). Taking `rope` by value is
// the ownership contract: pass std::move(r) to let nodes that only r owns be reused.
// Out of memory, it raises std::bad_alloc and every other rope stays as it was; a rope
// handed over is then gone (its own nodes freed) and r stays moved-from. A document that
// would pass 2^31-1 bytes raises an Overflow failure (io/failure.h) the same way, before any
// node changes, and so does a node that would pass its most references (about 2^23, as
// for a copy); a text itself longer than 2^31-1 bytes raises a Fail failure. An empty text
// changes no byte, but is an edit all the same: the rules may merge leaves around the
// position, and a rope handed over ends its views.
[[nodiscard]] inline Rope insert(Rope rope, std::int32_t position, std::string_view text);

// rope = insert(std::move(rope), position, text), with the rope updated where it lies
// instead of moved through insert's parameter and result: for loops that hand every
// version straight to the next insert. If it raises, `rope` may
// only be assigned to or destroyed, as after a move.
[[gnu::always_inline]] inline void insertInto(Rope& rope, std::int32_t position,
                                              std::string_view text) {
  if (rope.insertAtFinger(position, text)) [[likely]] {
#if ROPEBENCH_VALIDATE_EDITS
    assertValid(rope, "an insert at the finger");
#endif
    return;
  }
  insertOutOfLine(rope, position, text);
#if ROPEBENCH_VALIDATE_EDITS
  assertValid(rope, "an insert");
#endif
}

inline Rope insert(Rope rope, std::int32_t position, std::string_view text) {
  insertInto(rope, position, text);
  return rope;
}

// insert and insertInto for a text that outlives every rope built from it and never
// changes: the same shapes and documents, but a leaf may reference the text's bytes
// instead of a copy (see the top of this file).
[[nodiscard]] inline Rope insertBorrowed(Rope rope, std::int32_t position, std::string_view text);
[[gnu::always_inline]] inline void insertBorrowedInto(Rope& rope, std::int32_t position,
                                                      std::string_view text) {
  if (rope.insertAtFinger(position, text)) [[likely]]
    return;
  insertBorrowedOutOfLine(rope, position, text);
}
inline Rope insertBorrowed(Rope rope, std::int32_t position, std::string_view text) {
  insertBorrowedInto(rope, position, text);
  return rope;
}

// Erase takes the range out step by step from its front through the same descent and
// rebuild as insert; its rules (E1, E2 and how the levels above take an emptied or cut
// subtree, and the depth guard) are tabled in docs/DESIGN.md. The common erase, a few
// bytes inside a leaf that keeps one or more and cannot merge, changes no shape, and the
// finger takes it where the gap is. Shapes depend only on the sequence of inserts and
// erases, alike in every build and with or without a finger.
//
// A new rope without the bytes [position, position + length) of the document. The range
// is clamped to the document, as insert clamps its position: bytes before 0 or past the
// end are not there to erase, so a range outside the document changes nothing. A negative
// length raises a Fail failure and position + length past 2^31-1 raises Overflow, both
// before anything changes. The ownership contract is insert's: pass std::move(r) to let
// nodes that only r owns be reused; out of memory, it raises std::bad_alloc, every other
// rope stays as it was, and a rope handed over is gone.
[[nodiscard]] Rope erase(Rope rope, std::int32_t position, std::int32_t length);

// rope = erase(std::move(rope), position, length), with the rope updated where it lies,
// as insertInto does for insert. A Fail or Overflow failure leaves the rope as it was; out
// of memory, it may only be assigned to or destroyed.
void eraseFrom(Rope& rope, std::int32_t position, std::int32_t length);

// The leaf texts in document order; the leaf of the rope's finger, while its gap is open
// inside it, as its two pieces (finger.h). A piece may be empty: the balancing rules keep
// leaves of no bytes (the empty rope is one). Reads only.
//
// The views stay valid and read the same bytes for as long as `rope` keeps the value it
// had when flattened. Only three things end them:
//  - handing the rope over to an edit (insert(std::move(rope), ...), insertInto(rope, ...),
//    erase(std::move(rope), ...), eraseFrom(rope, ...)), which may write its nodes in
//    place, even when it then raises or changes nothing;
//  - assigning another value to the rope (copy or move assignment, unless from itself);
//  - destroying the rope.
// Everything else leaves them as they are: copying the rope (copy construction, or
// assigning it to another rope), root(), flatten, ropeLength, and editing a copy,
// including when any of these raises. Moving the rope moves the views with its value:
// they then belong to the rope it was moved into. A copy does not keep them alive: once
// the flattened rope is gone they may dangle, though its copies live on.
// Sealing the rope for a copy or root() never moves bytes that a view reads: where it
// would, the leaf's text goes to a fresh buffer and the old one is kept until one of the
// three things above happens. Should that buffer not be had, the copy or root() raises
// std::bad_alloc rather than move the bytes.
[[nodiscard]] std::forward_list<std::string_view> flatten(const Rope& rope);

}  // namespace ropebench

#include "rope/text_counts.h"  // IWYU pragma: export
