// Leaves of pieces: the text of a leaf made by editing a shared leaf, kept as a few pieces
// of other leaves' texts instead of a copy of them. An undo history keeps every version, so
// every edit meets a shared leaf; copying it costs up to 1,024 bytes per version, naming the
// old bytes costs one small record.
//
// A piece names bytes [from, from + length) of a source leaf and holds one reference to it,
// which keeps those bytes alive and unchanged: a referenced leaf counts as shared, and a
// shared leaf is never written. A source always holds its own bytes, never pieces, so that a
// piece is read in one step and a chain of versions never forms a chain of records.
//
// The bytes typed into kept versions go to chunk leaves (TextStore::Chunk64), which no tree
// holds: a chunk's length is how much of its buffer is taken, and a piece that ends there
// may take more of it in place, since no piece sees past its own end. So a run of typing
// over kept versions adds no piece per keystroke, only bytes to one chunk.
//
// A leaf of pieces is read in parts (forEachPart) or gathered (copyLeafText, WholeText). It
// is never the finger's: the finger gathers it into a buffer of its own first.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "memory/memory.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/node.h"
#include "rope/internal/text_bytes.h"

namespace ropebench {

// 12 bytes, not 16: every version kept pays a record of them. In a record the pointer is
// then only 4-byte aligned, which x86-64 reads at no cost.
#pragma pack(push, 4)
struct Piece {
  Leaf* source;
  std::int16_t from;    // a source holds at most kLongestSource bytes
  std::int16_t length;  // never 0

  std::string_view text() const { return {source->bytes + from, std::size_t(length)}; }
};
#pragma pack(pop)

// The longest leaf a piece may name bytes of. A leaf holds one inserted text whole, however
// long, so a longer one is copied from instead.
inline constexpr std::int32_t kLongestSource = INT16_MAX;
static_assert(sizeof(Piece) == 12 && MaxLeafLength <= kLongestSource);

inline Piece makePiece(Leaf* source, std::int32_t from, std::int32_t length) {
  return {source, std::int16_t(from), std::int16_t(length)};
}

// Most pieces a leaf holds: the longest record. A leaf needing more is copied whole.
inline constexpr int kMaxPieces = 8;
static_assert(kMaxPieces * std::int32_t(sizeof(Piece)) == MaxRecordLength);

inline bool holdsPieces(TextStore store) {
  return store >= TextStore::Pieces40 && store <= TextStore::Pieces96;
}
// How many pieces the record of a leaf of pieces has room for.
inline int pieceRoom(TextStore store) {
  return recordRoom(store) / int(sizeof(Piece));
}
inline bool holdsPieces(const Leaf* leaf) {
  return holdsPieces(leaf->store());
}
inline const Piece* piecesOf(const Leaf* leaf) {
  return reinterpret_cast<const Piece*>(leaf->bytes);
}

// Calls part(text) for each stretch of the leaf's text in order: its own bytes, or each
// piece. The views stay valid while the leaf does.
template <class Part>
void forEachPart(const Leaf* leaf, Part&& part) {
  if (!holdsPieces(leaf)) {
    part(leaf->text());
    return;
  }
  const Piece* piece = piecesOf(leaf);
  for (std::int32_t left = leaf->length; left > 0; left -= (piece++)->length)
    part(piece->text());
}

// How many pieces a leaf of pieces holds.
inline int pieceCount(const Leaf* leaf) {
  int count = 0;
  const Piece* piece = piecesOf(leaf);
  for (std::int32_t left = leaf->length; left > 0; left -= (piece++)->length)
    ++count;
  return count;
}

// Copies bytes [from, to) of the leaf's text to `into`.
void copyPiecesText(const Leaf* leaf, std::int32_t from, std::int32_t to, char* into);
inline void copyLeafText(const Leaf* leaf, std::int32_t from, std::int32_t to, char* into) {
  if (!holdsPieces(leaf)) [[likely]] {
    std::memcpy(into, leaf->bytes + from, std::size_t(to - from));
    return;
  }
  copyPiecesText(leaf, from, to, into);
}

// The leaf's text as one view: its own bytes, or its pieces gathered here (a leaf of pieces
// holds at most MaxLeafLength bytes).
class WholeText {
 public:
  explicit WholeText(const Leaf* leaf) {
    if (!holdsPieces(leaf)) [[likely]] {
      text_ = leaf->text();
      return;
    }
    gather(leaf);
  }
  WholeText(const WholeText&) = delete;
  WholeText& operator=(const WholeText&) = delete;
  std::string_view view() const { return text_; }

 private:
  void gather(const Leaf* leaf);  // out of line: most leaves hold their own bytes

  std::string_view text_;
  char gathered_[MaxLeafLength];
};

// A new leaf, with one reference, holding bytes [0, keep) of the leaf's text, then s, then
// bytes [resume, leaf->length), as pieces: the edit of a shared leaf. nullptr when it would
// take more than kMaxPieces, the text is too short to be worth it or the leaf too long to
// be a source: the caller copies.
// `bytes` says whether a long s may be referenced as it is. Allocates before it writes, so a
// failure leaves every leaf as it was.
Leaf* newPieceLeaf(const Leaf* leaf, std::int32_t keep, std::string_view s, std::int32_t resume,
                   Bytes bytes);
// The same for bytes [from, to) of the leaf's text, where the leaf already holds pieces;
// nullptr otherwise.
Leaf* newPieceLeafOfRange(const Leaf* leaf, std::int32_t from, std::int32_t to);

// Gives up the pieces' references and their record: for a leaf of pieces that goes, or
// that takes a buffer of its own.
void releasePieces(Leaf* leaf);
// Releases whatever the leaf's bytes field holds.
inline void releaseLeafText(Leaf* leaf) {
  if (holdsPieces(leaf)) {
    releasePieces(leaf);
  } else {
    releaseText(leaf->bytes, leaf->store());
  }
}

// An unshared leaf of pieces takes a pooled buffer of at least `capacity` bytes (at least
// its length) holding its text; any other leaf is left alone.
void gatherPieces(Leaf* leaf, std::int32_t capacity);

}  // namespace ropebench
