// Where a leaf's bytes live, as its node records it: the size class of a pooled text
// buffer, a heap text, bytes borrowed from someone else, or pieces of other leaves.
#pragma once

#include <cstdint>

namespace ropebench {

// Borrowed bytes belong to someone who outlives every rope (texts given to insertBorrowed,
// such as the trace tables) and are never written or released. Pooled buffers hold up to
// 1024 bytes in steps of 64: a new leaf's text gets the smallest that fits (a short leaf
// of an undo history is copied for each version), a text written in place gets room to
// keep growing there. Heap buffers hold exactly one text longer than 1024 bytes, which never grows.
enum class TextStore : std::uint8_t {
  Borrowed = 0,
  Pooled64 = 1,
  Pooled1024 = 16,
  Heap = 17,
  // Pooled buffers of 40, 64 and 96 bytes that hold not text but a leaf's pieces (the
  // rope's internal/piece_text.h): the bytes stay where the pieces say. Every version of a
  // leaf gets a record of its own, so records come in sizes of their own, close to what
  // they hold: most hold three, five or seven pieces of 12 bytes.
  Pieces40 = 18,
  Pieces64 = 19,
  Pieces96 = 20,
  // A pooled buffer of 64 bytes of text that pieces share and that grows only at its end.
  Chunk64 = 21,
};

// The room of each record store, and the largest.
inline constexpr std::int32_t kRecordRoom[] = {40, 64, 96};
inline constexpr std::int32_t MaxRecordLength = 96;
inline std::int32_t recordRoom(TextStore store) {
  return kRecordRoom[int(store) - int(TextStore::Pieces40)];
}

// The largest text a pooled buffer holds; longer texts go to the heap.
inline constexpr std::int32_t MaxPooledTextLength = 64 * std::int32_t(TextStore::Pooled1024);

// Bytes a buffer of this store can hold; 0 when it may not be written in place.
inline std::int32_t textCapacity(TextStore store) {
  const auto c = std::int32_t(store);
  return c >= std::int32_t(TextStore::Pooled64) && c <= std::int32_t(TextStore::Pooled1024) ? 64 * c
                                                                                            : 0;
}

}  // namespace ropebench
