// The finger's own work: writing into its leaf's gap buffer when the text outgrows it,
// sealing the gap and the Branch lengths above it, and reading the leaf around the gap.
#include "rope/internal/gap_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "memory/memory.h"
#include "rope/internal/finger_descent.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/path_stack.h"
#include "rope/internal/piece_text.h"
#include "rope/internal/rules.h"
#include "rope/internal/summary_cache.h"

namespace ropebench {

namespace {

// Copies the text's bytes [from, to) out of the finger's buffer, across the gap.
void copyText(const Finger& f, std::int32_t from, std::int32_t to, char* into) {
  const std::int32_t gap = f.bufferSize - f.length;
  const std::int32_t split = std::clamp(f.gapAt, from, to);
  std::memcpy(into, f.bytes + from, std::size_t(split - from));
  std::memcpy(into + (split - from), f.bytes + split + gap, std::size_t(to - split));
}

}  // namespace

void rememberPath(Finger& f, Node* const* levels, std::size_t depth, std::uint32_t leftTurns,
                  Leaf* leaf, std::int32_t start, bool rightTurn) {
  // Pieces are gathered into a buffer the finger can write, before anything changes.
  gatherPieces(leaf, grownCapacity(leaf->length, leaf->length));
  f.depth = std::uint32_t(depth);
  f.leftTurns = leftTurns;
#if ROPEBENCH_CHECK_FINGER
  for (std::size_t i = 0; i < depth; ++i)
    f.path[i] = untagged(levels[i]);
#endif
  f.leaf = leaf;
  f.parent = depth > 0 ? levels[depth - 1] : nullptr;
  f.lowest = rightTurn ? 0 : -Finger::kUnbounded;
  f.beyond = leftTurns > 0 ? 0 : Finger::kUnbounded;
  f.start = start;
  f.bytes = leaf->bytes;
  f.length = leaf->length;
  f.gapAt = leaf->length;
  const std::int32_t capacity = textCapacity(leaf->store());
  f.bufferSize = capacity > 0 ? capacity : leaf->length;
  f.limit = capacity > 0 ? std::min(capacity, MaxLeafLength) : leaf->length;
  // The finger writes the leaf and the leftLengths on its way from now on, unseen.
  f.lines.named = false;
  f.lines.known = FingerLines::kNothingKnown;
  forgetSummariesOnPath(levels, depth, leaf);
}

void regrowAtFinger(Finger& f, std::int32_t at, std::string_view s, Bytes bytes) {
  const std::int32_t n = f.length;
  const std::int32_t m = std::int32_t(s.size());
  Leaf* leaf = f.leaf;
  countRule(Rule::FingerRegrown);
  if (n == 0 && bytes == Bytes::Borrowable) {  // the text is s alone: referenced, not copied
    releaseText(leaf->bytes, leaf->store());
    leaf->setStore(TextStore::Borrowed);
    leaf->bytes = const_cast<char*>(s.data());
    f.bytes = leaf->bytes;
    f.bufferSize = m;
    f.limit = m;
  } else {
    TextStore store;
    char* fresh = allocateText(grownCapacity(n, n + m), store);
    const std::int32_t size = textCapacity(store);
    copyText(f, 0, at, fresh);
    std::memcpy(fresh + at, s.data(), s.size());
    copyText(f, at, n, fresh + size - (n - at));  // the rest behind the new gap
    releaseText(leaf->bytes, leaf->store());
    leaf->setStore(store);
    leaf->bytes = fresh;
    f.bytes = fresh;
    f.bufferSize = size;
    f.limit = std::min(size, MaxLeafLength);
  }
  f.gapAt = at + m;
  f.length = n + m;
  if (at < f.textKept) f.textKept = at;
}

void makeWritableAtFinger(Finger& f) {
  Leaf* leaf = f.leaf;
  TextStore store;
  char* fresh = allocateText(f.length, store);         // a fingered leaf holds at most 1024 bytes
  std::memcpy(fresh, f.bytes, std::size_t(f.length));  // a buffer not written has no gap
  releaseText(leaf->bytes, leaf->store());
  leaf->setStore(store);
  leaf->bytes = fresh;
  f.bytes = fresh;
  f.bufferSize = textCapacity(store);
  f.limit = std::min(f.bufferSize, MaxLeafLength);
}

namespace {

// Gives the leaf and the Branches where the way turned left the bytes inserted less the
// bytes erased since the nodes were last exact.
[[gnu::always_inline]] inline void addDeferredLengths(Finger& f) {
  const std::int32_t grown = f.length - f.leaf->length;  // negative after erases
  if (grown == 0) return;
  f.leaf->length = f.length;
  Branch* const* turns = f.turnedLeft;
  for (std::uint32_t i = 0; i < f.leftTurns; ++i)
    turns[i]->leftLength += grown;
}

// Seals the named leaf in place: the bytes behind the gap move to its start.
[[gnu::always_inline]] inline void sealInPlace(Finger& f) {
  // A full buffer has no gap: its text already lies in one piece, which a move would only
  // rewrite (and a borrowed one may not be written).
  if (f.gapAt != f.length) {
    if (f.bufferSize != f.length) {
      countRule(Rule::GapSealed);
      moveGap(f, f.length);
    }
    f.gapAt = f.length;
  }
  addDeferredLengths(f);
}

// The same, a call of its own, so that sealFinger's case of no leaf saves no registers.
[[gnu::noinline]] void sealInPlaceOutOfLine(Finger& f) {
  sealInPlace(f);
}

}  // namespace

Finger::~Finger() {
  releaseRetired(*this);
}

namespace {

// The finger this thread gave back last; it holds no buffer. Plain data, never destroyed,
// so that a rope dropped while the thread ends (a thread_local or static rope) still finds
// it, and frees its finger once the spare has gone.
struct SpareFinger {
  Finger* finger;
  bool ended;
};
constinit thread_local SpareFinger spare{nullptr, false};

// Frees the spare when the thread ends; registered by the first finger kept.
struct SpareFingerEnd {
  ~SpareFingerEnd() {
    delete std::exchange(spare.finger, nullptr);
    spare.ended = true;
  }
};
thread_local SpareFingerEnd spareEnd;

}  // namespace

Finger* takeFinger() {
  if (Finger* f = std::exchange(spare.finger, nullptr)) return f;
  return new Finger;
}

void giveBackFinger(Finger* finger) noexcept {
  if (spare.finger != nullptr || spare.ended) {
    delete finger;
    return;
  }
  static_cast<void>(&spareEnd);  // the first use on this thread registers its destructor
  finger->~Finger();             // its retired buffer and deep arrays go
  spare.finger = ::new (static_cast<void*>(finger)) Finger;
}

void freeSpareFinger() noexcept {
  delete std::exchange(spare.finger, nullptr);
}

void releaseRetired(Finger& f) {
  if (f.retired != nullptr) releaseText(std::exchange(f.retired, nullptr), f.retiredStore);
}

void sealFinger(Finger& f) {
  if (f.leaf == nullptr) {  // a buffer is retired only while no leaf is named
    if (f.retired != nullptr) [[unlikely]]
      releaseRetired(f);
    return;
  }
  sealInPlaceOutOfLine(f);
}

void sealForReaders(Finger& f) {
  // Nothing is written when the nodes are exact already, so that readers on several
  // threads may seal a sealed rope.
  if (f.leaf == nullptr) return;
  const std::int32_t gap = f.bufferSize - f.length;
  if (gap > 0 && f.length - f.gapAt > gap) {
    // Moved in place, the bytes behind the gap would overwrite some of themselves, which a
    // view of that piece still reads: the text goes to a buffer of its own, in one piece.
    assert(f.retired == nullptr);
    TextStore store;
    char* fresh = allocateText(f.bufferSize, store);  // the same size, as the leaf had room
    copyText(f, 0, f.length, fresh);
    countRule(Rule::GapSealed);
    f.retired = f.bytes;
    f.retiredStore = f.leaf->store();
    f.leaf->setStore(store);
    f.leaf->bytes = fresh;
    f.bytes = fresh;
    f.gapAt = f.length;
    addDeferredLengths(f);
    // The next insert then seals as a writer, which frees the retired buffer, before it
    // writes anything.
    forgetFinger(f);
    return;
  }
  // The bytes behind the gap fit in it, so moving them leaves their old place as it was.
  sealInPlace(f);
}

void endFinger(Finger& f) {
  sealForReaders(f);
  forgetFinger(f);
}

LeafPieces piecesAtFinger(const Finger& f) {
  const std::int32_t gap = f.bufferSize - f.length;
  return {{f.bytes, std::size_t(f.gapAt)},
          {f.bytes + f.gapAt + gap, std::size_t(f.length - f.gapAt)}};
}

#if ROPEBENCH_CHECK_FINGER
// Only debug builds record the whole path, for this check.
void checkFinger(const Finger& f, const Node* root) {
  std::uint32_t headers = root->header | f.leaf->header;
  for (std::uint32_t i = 0; i < f.depth; ++i)
    headers |= f.path[i]->header;
  assert(headers < 2 * Node::kOneRef && "a finger names a shared node");
  // No sibling merge can apply at the finger. It was recorded by an insert whose leaf
  // kept its shape, so then the leaf's sibling was no leaf or the two held more than 1024
  // bytes together; while the finger lives only its own leaf changes, and an erase there
  // leaves it a shape it keeps (erasedKeepsShape).
  if (f.depth > 0 && f.path[f.depth - 1]->kind() == NodeKind::Branch) {
    const Branch* parent = asBranch(f.path[f.depth - 1]);
    const Node* sibling = parent->left == f.leaf ? parent->right : parent->left;
    assert(
        (sibling->kind() != NodeKind::Leaf || f.length + asLeaf(sibling)->length > MaxLeafLength) &&
        "a finger's leaf could merge with its sibling");
  }
  (void)headers;
}
#endif

}  // namespace ropebench
