// The finger's leaf as a gap buffer. While a finger names a leaf (finger.h), the leaf's
// buffer holds its text as bytes [0, gapAt) followed by the last length - gapAt bytes of
// the buffer, with the spare room between them:
//
//   bytes:  | front: gapAt bytes | gap: bufferSize - length | back: length - gapAt |
//           0                  gapAt                   gapAt + gap          bufferSize
//
// Typing at one spot writes only the typed bytes behind the front; moving the spot shifts
// only the bytes in between across the gap; a backspace or a forward delete at the spot
// only moves an edge of the gap. The state (bytes, gapAt, length, bufferSize, limit) lives
// in the Finger, whose first cache line holds what an insert at the finger reads. Sealing
// (finger.h) closes the gap at the leaf's end, the form every other reader expects.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "rope/internal/finger.h"
#include "rope/internal/move_small.h"
#include "rope/internal/rules.h"

namespace ropebench {

// Moves the gap so that it starts at `at`: the bytes between the old and the new place
// cross it. A few bytes move inline (the traces that wrap each typed character in quotes
// step the gap back two bytes on every insert), more with memmove.
[[gnu::always_inline]] inline void moveGap(Finger& f, std::int32_t at) {
  const std::int32_t gap = f.bufferSize - f.length;
  const bool back = at < f.gapAt;
  char* const from = back ? f.bytes + at : f.bytes + f.gapAt + gap;
  char* const to = back ? f.bytes + at + gap : f.bytes + f.gapAt;
  const std::int32_t count = back ? f.gapAt - at : at - f.gapAt;
  if (count <= 16) {
    moveSmall(to, from, count);
  } else {
    std::memmove(to, from, std::size_t(count));
  }
  f.gapAt = at;
  if (at < f.textKept) f.textKept = at;  // the bytes written next land here
}

// Writes s, 1 to limit - length bytes, at `at` of the finger's leaf, in the buffer as it
// is (so the gap is at least m bytes).
[[gnu::always_inline]] inline void writeAtGap(Finger& f, std::int32_t at, std::string_view s) {
  const std::int32_t m = std::int32_t(s.size());
  if (at != f.gapAt) [[unlikely]] {
    countRule(at == 0          ? Rule::GapToFront
              : at == f.length ? Rule::GapToEnd
              : at < f.gapAt   ? Rule::GapBehind
                               : Rule::GapAhead);
    moveGap(f, at);
  }
  if (m <= 16) [[likely]] {
    moveSmall(f.bytes + at, s.data(), m);
  } else {
    std::memcpy(f.bytes + at, s.data(), s.size());
  }
  f.gapAt = at + m;
  f.length += m;
}

// A backspace at the gap, right after the lines were counted up to it (the spot they were
// last asked at, finger_lines.h), keeps them for the next question there when the erased
// bytes [at, end) hold no break (text_counts.cpp).
void keepLinesOverBackspace(Finger& f, std::int32_t at, std::int32_t end);

// Erases bytes [at, at + count) of the finger's leaf, which keeps its shape: only an edge of the
// gap moves when the range touches it (a backspace ends at the gap, a forward delete starts there);
// otherwise the gap moves to the range first. The leaf's buffer must be writable (see
// makeWritableAtFinger).
[[gnu::always_inline]] inline void eraseAtGap(Finger& f, std::int32_t at, std::int32_t count) {
  const std::int32_t end = at + count;
  if (end < f.gapAt || at > f.gapAt) [[unlikely]] {
    countRule(Rule::GapMovedToErase);
    moveGap(f, end < f.gapAt ? end : at);
  } else {
    countRule(Rule::GapErased);
    if (f.lines.known == end) [[unlikely]]
      keepLinesOverBackspace(f, at, end);
  }
  f.gapAt = at;  // the front piece ends at the range, the back piece starts after it
  f.length -= count;
  if (at < f.textKept) f.textKept = at;
}

// The finger's leaf's text as it lies in the buffer: one piece, or two around an open gap.
struct LeafPieces {
  std::string_view front, back;
};
LeafPieces piecesAtFinger(const Finger& f);

}  // namespace ropebench
