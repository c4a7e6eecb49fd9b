// Leaves of pieces (piece_text.h): building one from the pieces of another, reading it,
// and giving it up.
#include "rope/internal/piece_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "memory/memory.h"
#include "rope/internal/checked.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/move_small.h"
#include "rope/internal/nodes.h"

namespace ropebench {

namespace {

// The room of a chunk, and the longest text typed into one: longer texts are a source
// of their own.
constexpr std::int32_t kChunkSize = 64;
// Below this many bytes a new leaf's text is copied: a small buffer costs little more than
// a record of pieces, and reads in one step. Above it a version kept pays a record, not a
// copy: from 256 bytes rather than 512, a kept version of svelte takes 328 bytes rather
// than 380, for 1-2 % more instructions; from 128, 319 bytes for 1 % more again.
constexpr std::int32_t kPiecesFrom = 256;

// Appends to `out` the parts of the pieces that cover text bytes [lo, hi).
int clip(const Piece* pieces, int count, std::int32_t lo, std::int32_t hi, Piece* out, int made) {
  std::int32_t start = 0;
  for (int i = 0; i < count && start < hi; start += pieces[i++].length) {
    const std::int32_t end = start + pieces[i].length;
    if (end <= lo) continue;
    const std::int32_t from = std::max(lo, start), to = std::min(hi, end);
    out[made++] = makePiece(pieces[i].source, pieces[i].from + (from - start), to - from);
  }
  return made;
}

// Whether m more bytes may be written right behind the piece, in its chunk.
bool growsInItsChunk(const Piece& piece, std::int32_t m) {
  const Leaf* chunk = piece.source;
  return chunk->store() == TextStore::Chunk64 && piece.from + piece.length == chunk->length &&
         chunk->length + m <= kChunkSize;
}

// Typed text is mostly a byte or three: copied inline, without a call that sorts sizes.
void copyTyped(char* to, std::string_view s) {
  if (s.size() <= 16) [[likely]] {
    moveSmall(to, s.data(), std::int32_t(s.size()));
  } else {
    std::memcpy(to, s.data(), s.size());
  }
}

// A new source holding s for one piece: a chunk that later keystrokes may extend, or for a
// long text a leaf of its own (over the bytes themselves where they outlive every rope).
Leaf* newSource(std::string_view s, Bytes bytes) {
  const std::int32_t m = std::int32_t(s.size());
  if (m > kChunkSize) return asLeaf(leafOf(s, bytes).release());
  TextStore store;
  char* text = allocateText(kChunkSize, store);
  copyTyped(text, s);
  return new (allocateLeafFor(text, store))
      Leaf{{newHeader(NodeKind::Leaf, TextStore::Chunk64)}, m, text};
}

// Raises the source of each piece by one reference, or none of them: a source at the top
// of its count raises Overflow. A loop without a test per piece, its sides as good as random.
void retainSources(const Piece* pieces, int count) {
  for (int i = 0; i < count; ++i) {
    Node* source = pieces[i].source;
    if (source->header >= Node::kSaturated) [[unlikely]] {
      for (int j = 0; j < i; ++j)
        pieces[j].source->header -= Node::kOneRef;
      raiseOverflow();
    }
    source->header += Node::kOneRef;
  }
}

// A record is as long as its pieces: they are moved one by one, with no call that sorts
// sizes (a record holds at most kMaxPieces).
void copyRecord(char* record, const Piece* pieces, int count) {
  for (int i = 0; i < count; ++i)
    std::memcpy(record + i * sizeof(Piece), &pieces[i], sizeof(Piece));
}

// Builds the leaf over `count` pieces holding `length` bytes, the new source (if any)
// being the one at `fresh` and taking s, or s going behind the piece at `grown`.
Leaf* buildLeaf(Piece* pieces, int count, std::int32_t length, int fresh, int grown,
                std::string_view s, Bytes bytes) {
  TextStore store;
  char* record = allocateRecord(count * std::int32_t(sizeof(Piece)), store);
  Leaf* source = nullptr;
  void* node;
  try {
    if (fresh >= 0) source = newSource(s, bytes);
    node = allocateSmallNode();
  } catch (...) {
    if (source != nullptr) drop(source);
    releaseText(record, store);
    throw;
  }
  // The new source's one reference is its piece's: a stand-in takes the count meanwhile.
  Leaf standIn{{0}, 0, nullptr};
  if (fresh >= 0) pieces[fresh].source = &standIn;
  try {
    retainSources(pieces, count);
  } catch (...) {
    releaseSmallNode(node);
    if (source != nullptr) drop(source);
    releaseText(record, store);
    throw;
  }
  if (fresh >= 0) pieces[fresh].source = source;
  if (grown >= 0) {
    Leaf* chunk = pieces[grown].source;
    copyTyped(chunk->bytes + chunk->length, s);
    chunk->length += std::int32_t(s.size());
    pieces[grown].length += std::int32_t(s.size());
  }
  copyRecord(record, pieces, count);
  return new (node) Leaf{{newHeader(NodeKind::Leaf, store)}, length, record};
}

}  // namespace

void copyPiecesText(const Leaf* leaf, std::int32_t from, std::int32_t to, char* into) {
  std::int32_t start = 0;
  const Piece* piece = piecesOf(leaf);
  for (; start < to; start += (piece++)->length) {
    const std::int32_t end = start + piece->length;
    if (end <= from) continue;
    const std::int32_t a = std::max(from, start), b = std::min(to, end);
    std::memcpy(into, piece->source->bytes + piece->from + (a - start), std::size_t(b - a));
    into += b - a;
  }
}

void WholeText::gather(const Leaf* leaf) {
  copyPiecesText(leaf, 0, leaf->length, gathered_);
  text_ = {gathered_, std::size_t(leaf->length)};
}

namespace {

// Typing into typed text, the most common edit of a kept version, keeps the number of
// pieces: the piece that ends at `at` grows in its chunk; or else a short typed piece that
// holds `at`, or lies within kNearTyped bytes of it, is written again with s (and the bytes
// between, taken from the piece beside it) behind the rest of a chunk. nullptr when none
// fits.
constexpr std::int32_t kNearTyped = 16;

// The leaf with s written behind its piece `grown`, which grows in its chunk: the same
// record with that piece longer, and every source one reference more. The most common
// edit of a kept version, so built without the general builder's lists.
Leaf* growPiece(const Leaf* leaf, int count, int grown, std::string_view s) {
  TextStore store;
  char* record = allocateRecord(count * std::int32_t(sizeof(Piece)), store);
  const Piece* pieces = piecesOf(leaf);
  void* node = nullptr;
  try {
    node = allocateSmallNode();
    retainSources(pieces, count);
  } catch (...) {
    if (node != nullptr) releaseSmallNode(node);
    releaseText(record, store);
    throw;
  }
  copyRecord(record, pieces, count);
  const auto m = std::int32_t(s.size());
  Leaf* chunk = pieces[grown].source;
  copyTyped(chunk->bytes + chunk->length, s);
  chunk->length += m;
  reinterpret_cast<Piece*>(record)[grown].length += m;
  return new (node) Leaf{{newHeader(NodeKind::Leaf, store)}, leaf->length + m, record};
}

Leaf* typeIntoPieces(const Leaf* leaf, std::int32_t at, std::string_view s) {
  const Piece* pieces = piecesOf(leaf);
  const auto m = std::int32_t(s.size());
  std::int32_t starts[kMaxPieces + 1];
  int count = 0, grown = -1;
  starts[0] = 0;
  for (std::int32_t left = leaf->length; left > 0; left -= pieces[count++].length) {
    starts[count + 1] = starts[count] + pieces[count].length;
    grown = starts[count + 1] == at ? count : grown;  // selected, not branched on
  }
  if (grown >= 0 && growsInItsChunk(pieces[grown], m)) return growPiece(leaf, count, grown, s);
  Piece copy[kMaxPieces];
  std::copy(pieces, pieces + count, copy);
  // A short typed piece to write again: the one holding `at`, or one just after or before
  // it whose neighbour keeps a byte once the bytes between are taken.
  int rewritten = -1;
  std::int32_t before = 0, after = 0;  // bytes taken from the pieces before and after it
  for (int i = 0; i < count && rewritten < 0; ++i) {
    if (pieces[i].source->store() != TextStore::Chunk64) continue;
    const std::int32_t a = starts[i], b = starts[i + 1];
    std::int32_t takeBefore = 0, takeAfter = 0;
    if (at < a) {
      if (i == 0 || a - at > kNearTyped || at <= starts[i - 1]) continue;
      takeBefore = a - at;
    } else if (at > b) {
      if (i + 1 == count || at - b > kNearTyped || at >= starts[i + 2]) continue;
      takeAfter = at - b;
    }
    if (pieces[i].length + m + takeBefore + takeAfter > kChunkSize) continue;
    rewritten = i;
    before = takeBefore;
    after = takeAfter;
  }
  if (rewritten < 0) return nullptr;
  const Piece old = copy[rewritten];
  char text[kChunkSize];
  std::int32_t size = 0;
  auto add = [&](std::string_view part) {
    std::memcpy(text + size, part.data(), part.size());
    size += std::int32_t(part.size());
  };
  if (before > 0) {
    Piece& prev = copy[rewritten - 1];
    prev.length -= before;
    add(s);  // in front of the bytes between, which it pushes along
    add(std::string_view(prev.source->bytes + prev.from + prev.length, std::size_t(before)));
    add(old.text());
  } else if (after > 0) {
    Piece& next = copy[rewritten + 1];
    add(old.text());
    add(std::string_view(next.source->bytes + next.from, std::size_t(after)));
    add(s);
    next.from += after;
    next.length -= after;
  } else {
    const std::int32_t inside = at - starts[rewritten];
    add(old.text().substr(0, std::size_t(inside)));
    add(s);
    add(old.text().substr(std::size_t(inside)));
  }
  const std::string_view merged(text, std::size_t(size));
  const bool fits = old.source->length + size <= kChunkSize;
  copy[rewritten] =
      fits ? makePiece(old.source, old.source->length, 0) : makePiece(nullptr, 0, size);
  return buildLeaf(copy, count, leaf->length + m, fits ? -1 : rewritten, fits ? rewritten : -1,
                   merged, Bytes::Copied);
}

}  // namespace

Leaf* newPieceLeaf(const Leaf* leaf, std::int32_t keep, std::string_view s, std::int32_t resume,
                   Bytes bytes) {
  const std::int32_t n = leaf->length;
  const std::int32_t m = std::int32_t(s.size());
  if (keep == resume && m > 0 && holdsPieces(leaf) && n + m <= MaxLeafLength) {
    if (Leaf* typed = typeIntoPieces(leaf, keep, s)) return typed;
  }
  const std::int32_t length = keep + m + (n - resume);
  if (length > MaxLeafLength ||
      (!holdsPieces(leaf) && (length < kPiecesFrom || n > kLongestSource))) {
    return nullptr;
  }
  Piece out[kMaxPieces + 2];
  int count = 0, fresh = -1, grown = -1, back;
  if (!holdsPieces(leaf)) {
    // The first edit of a leaf since versions were kept: the leaf is one piece, cut around
    // s without the lists. A leaf in a tree is never a chunk, so s takes a source of its own.
    Leaf* self = const_cast<Leaf*>(leaf);
    if (keep > 0) out[count++] = makePiece(self, 0, keep);
    if (m > 0) {
      fresh = count;
      out[count++] = makePiece(nullptr, 0, m);
    }
    back = count;
    if (resume < n) out[count++] = makePiece(self, resume, n - resume);
  } else {
    const Piece* in = piecesOf(leaf);
    const int inCount = pieceCount(leaf);
    count = clip(in, inCount, 0, keep, out, 0);
    if (m > 0) {
      if (count > 0 && growsInItsChunk(out[count - 1], m)) {
        grown = count - 1;
      } else {
        fresh = count;
        out[count++] = makePiece(nullptr, 0, m);
      }
    }
    back = count;
    count = clip(in, inCount, resume, n, out, count);
  }
  // An erase that leaves two pieces that continue each other joins them.
  if (m == 0 && back > 0 && back < count && out[back - 1].source == out[back].source &&
      out[back - 1].from + out[back - 1].length == out[back].from) {
    out[back - 1].length += out[back].length;
    std::copy(out + back + 1, out + count, out + back);
    --count;
  }
  if (count == 0 || count > kMaxPieces) return nullptr;
  return buildLeaf(out, count, length, fresh, grown, s, bytes);
}

Leaf* newPieceLeafOfRange(const Leaf* leaf, std::int32_t from, std::int32_t to) {
  if (!holdsPieces(leaf) || to <= from) return nullptr;
  Piece out[kMaxPieces];
  const int count = clip(piecesOf(leaf), pieceCount(leaf), from, to, out, 0);
  return buildLeaf(out, count, to - from, -1, -1, {}, Bytes::Copied);
}

void releasePieces(Leaf* leaf) {
  const Piece* piece = piecesOf(leaf);
  for (std::int32_t left = leaf->length; left > 0; left -= (piece++)->length)
    drop(piece->source);  // frees at most a source's own bytes, never the record
  releaseText(leaf->bytes, leaf->store());
}

void gatherPieces(Leaf* leaf, std::int32_t capacity) {
  if (!holdsPieces(leaf)) return;
  TextStore store;
  char* text = allocateText(std::max(capacity, leaf->length), store);
  copyLeafText(leaf, 0, leaf->length, text);
  releasePieces(leaf);
  leaf->setStore(store);
  leaf->bytes = text;
}

}  // namespace ropebench
