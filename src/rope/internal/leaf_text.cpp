// A leaf's text made from pieces of another (leaf_text.h): rewritten in place when the
// leaf is unshared and its buffer has room, otherwise a new buffer or a new leaf.
#include "rope/internal/leaf_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "memory/memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/checked.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/nodes.h"
#include "rope/internal/piece_text.h"
#include "rope/internal/summary_cache.h"

namespace ropebench {

// Makes a leaf's new text out of ranges of an old leaf and, for inserts, a string. The rewriting,
// cutting and merging functions first ask whether the leaf is reusable: if so they change its
// length, bytes and store where it lies, otherwise they leave it alone and return another leaf.
// mergeLeaves is a rewriteLeaf with the other side's text as the insert, and cutLeaf falls back on
// pieceOf when the cut touches an end. Bytes and store have to change together, because the store
// decides how the bytes are released.
void rewriteInPlace(Leaf* leaf, std::int32_t p, std::string_view s, bool keepTail, Bytes bytes) {
  std::int32_t n = leaf->length;
  std::int32_t m = std::int32_t(s.size());
  std::int32_t tail = keepTail ? n - p : 0;
  std::int32_t total = checkedAdd(checkedAdd(p, m), tail);
  gatherPieces(leaf, grownCapacity(n, total));  // a buffer of its own first
  // Read only after gathering, which may have given the leaf another buffer and store.
  TextStore store = leaf->store();

  // With keepTail the total is n, so an empty s leaves the text as it was.
  if (m == 0) {  // keeping a prefix: any store may simply end earlier
    leaf->length = total;
    return;
  }
  if (p == 0 && tail == 0 && bytes == Bytes::Borrowable) {  // the text is s alone
    releaseText(leaf->bytes, store);                        // gathered: never pieces here
    leaf->setStore(TextStore::Borrowed);
    leaf->bytes = const_cast<char*>(s.data());
    leaf->length = m;
    return;
  }
  if (total <= textCapacity(store)) {
    // The tail moves first, or s would overwrite it: "abcdef" with "XY" at 2 moves "cdef" to 4,
    // then writes at 2. s must not lie in this buffer.
    if (tail > 0) std::memmove(leaf->bytes + p + m, leaf->bytes + p, std::size_t(tail));
    std::memcpy(leaf->bytes + p, s.data(), s.size());
    leaf->length = total;
    return;
  }
  TextStore newStore;
  // The old buffer is released only once its prefix and tail are copied out. With n = 10 and a
  // total of 23 this asks for 23 bytes; with a total of 13, for 20.
  char* fresh = allocateText(grownCapacity(n, total), newStore);
  std::memcpy(fresh, leaf->bytes, std::size_t(p));
  std::memcpy(fresh + p, s.data(), s.size());
  std::memcpy(fresh + p + m, leaf->bytes + p, std::size_t(tail));
  releaseText(leaf->bytes, store);
  leaf->setStore(newStore);
  leaf->bytes = fresh;
  leaf->length = total;
}

NodeRef rewriteLeaf(NodeRef leaf, std::int32_t p, std::string_view s, bool keepTail, Bytes bytes) {
  Leaf* old = asLeaf(leaf.get());
  if (reusable(leaf.get())) {
    rewriteInPlace(old, p, s, keepTail, bytes);
    return leaf;
  }
  std::int32_t n = old->length;
  // Nothing inserted and nothing cut off: the caller gets the same leaf back.
  if (s.empty()) return (keepTail || p == n) ? leaf : pieceOf(old, 0, p);
  const WholeText whole(old);
  std::string_view text = whole.view();
  std::string_view tail = keepTail ? text.substr(std::size_t(p)) : std::string_view();
  if (p == 0 && tail.empty() && bytes == Bytes::Borrowable) return makeBorrowedLeaf(s);
  return makeOwnedLeaf(text.substr(0, std::size_t(p)), s, tail);
}

NodeRef leafOf(std::string_view s, Bytes bytes) {
  return bytes == Bytes::Borrowable ? makeBorrowedLeaf(s) : makeOwnedLeaf(s);
}

Leaf* newLeafWith(const Leaf* leaf, std::int32_t at, std::string_view s, Bytes bytes,
                  OldBytes old) {
  const std::int32_t n = leaf->length;
  const std::int32_t m = std::int32_t(s.size());
  if (n == 0) return asLeaf(leafOf(s, bytes).release());
  if (old == OldBytes::AsPieces) {
    // Passing `at` twice drops none of the old bytes; a null result falls through to the copy
    // below.
    if (Leaf* pieces = newPieceLeaf(leaf, at, s, at, bytes)) return pieces;
  }
  TextStore store;
  char* text = allocateText(n + m, store);
  copyLeafText(leaf, 0, at, text);
  // moveSmall covers at most 16 bytes: at 20, its two 8-byte moves would miss bytes 8 to 11.
  if (m <= 16) {
    moveSmall(text + at, s.data(), m);
  } else {
    std::memcpy(text + at, s.data(), s.size());
  }
  copyLeafText(leaf, at, n, text + at + m);
  return new (allocateLeafFor(text, store)) Leaf{{newHeader(NodeKind::Leaf, store)}, n + m, text};
}

NodeRef pieceOf(const Leaf* leaf, std::int32_t from, std::int32_t to) {
  // Must come before text(), which is valid only for a leaf holding its own bytes.
  if (Leaf* pieces = newPieceLeafOfRange(leaf, from, to)) return NodeRef::adopt(pieces);
  std::string_view piece = leaf->text().substr(std::size_t(from), std::size_t(to - from));
  if (leaf->store() == TextStore::Borrowed) return makeBorrowedLeaf(piece);
  return makeOwnedLeaf(piece);
}

NodeRef cutLeaf(NodeRef leaf, std::int32_t p, std::int32_t count, OldBytes oldBytes) {
  Leaf* old = asLeaf(leaf.get());
  const std::int32_t n = old->length;
  const std::int32_t end = p + count;
  const bool borrowed = old->store() == TextStore::Borrowed;
  if (reusable(leaf.get())) {
    gatherPieces(old, n);  // a buffer of its own first
    // A borrowed prefix is cut by advancing the pointer; a borrowed suffix matches no branch here
    // and needs only the shorter length.
    if (borrowed && p == 0) {
      old->bytes += count;
    } else if (borrowed && end < n) {
      // Borrowed bytes can't be shifted, so a cut in the middle needs a buffer: n = 10, p = 3,
      // count = 2 copies 3 bytes, then the 5 from offset 5.
      TextStore store;
      char* fresh = allocateText(n - count, store);
      std::memcpy(fresh, old->bytes, std::size_t(p));
      std::memcpy(fresh + p, old->bytes + end, std::size_t(n - end));
      old->setStore(store);
      old->bytes = fresh;
    } else if (!borrowed) {
      std::memmove(old->bytes + p, old->bytes + end, std::size_t(n - end));
    }
    old->length = n - count;
    return leaf;
  }
  const bool narrowed = p == 0 || end == n;
  // A narrower borrowed view costs less than pieces.
  if (oldBytes == OldBytes::AsPieces && !(borrowed && narrowed)) {
    if (Leaf* pieces = newPieceLeaf(old, p, {}, end, Bytes::Copied)) return NodeRef::adopt(pieces);
  }
  if (p == 0) return pieceOf(old, end, n);
  if (end == n) return pieceOf(old, 0, p);
  const WholeText whole(old);
  const std::string_view text = whole.view();
  return makeOwnedLeaf(text.substr(0, std::size_t(p)), text.substr(std::size_t(end)));
}

NodeRef mergeLeaves(NodeRef first, NodeRef second) {
  const Leaf* a = asLeaf(first.get());
  const Leaf* b = asLeaf(second.get());
  if (b->length == 0) return first;
  if (a->length == 0) return second;
  // An unshared side is extended in place, and what is remembered of it goes.
  forgetSummary(first.get());
  forgetSummary(second.get());
  if (reusable(first.get())) {
    const WholeText text(b);
    // Moving the reference doesn't free the node, so `a` stays valid. The text is copied because
    // second's reference is dropped on return.
    return rewriteLeaf(std::move(first), a->length, text.view(), true, Bytes::Copied);
  }
  const WholeText text(a);
  // Inserting at 0 with the tail kept puts first's text ahead; if second is shared too,
  // rewriteLeaf builds a new leaf.
  return rewriteLeaf(std::move(second), 0, text.view(), true, Bytes::Copied);
}

}  // namespace ropebench
