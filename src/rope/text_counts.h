// What an editor asks of its text buffer: lines, code points and UTF-16 offsets, each in
// O(log n) (rope.h includes this header).
//
//   Rope r = insert(emptyRope(), 0, "h\xC3\xA9\nw");   // "hé\nw"
//   lineCount(r) == 2;  lineOf(r, 4) == 1;  lineStart(r, 1) == 4;
//   codePoints(r) == 4;  byteToCodePoint(r, 2) == 1;  // byte 2 lies inside "é"
//
// The text is read as UTF-8: a well-formed sequence is one code point (two UTF-16 units when
// it takes four bytes); every other byte is a code point, and a UTF-16 unit, of its own. A
// line ends after each '\n', so "\r\n" is one break and a text ending in '\n' has an empty
// last line. Offsets are clamped to the document as insert clamps positions, and a
// conversion never returns an offset inside a code point: it lands on the start of the code
// point holding the position.
//
// The counts live beside the tree, which stores none (docs/text_counts.md): summaries of subtrees
// remembered per node once asked for, counts every 1024 bytes of a long inserted text asked
// inside again and again, and the lines of the leaf being typed in kept by the rope's finger.
// A query may fill those caches, so within one lineage it counts as a write, like copying the
// rope (rope.h); ropes of different lineages may be asked on different threads at once.
// Filling them allocates: out of memory, a query raises std::bad_alloc, and no rope's text
// or shape changes.
#pragma once

#include <cstdint>

#include "rope/rope.h"

namespace ropebench {

// Line breaks + 1.
[[nodiscard]] std::int32_t lineCount(const Rope& rope);
// Where 0-based `line` starts; `line` is clamped to [0, lineCount], and lineStart(lineCount)
// is the document's end, so that line l is [lineStart(l), lineStart(l + 1)).
[[nodiscard]] inline std::int32_t lineStart(const Rope& rope, std::int32_t line);
// The 0-based line holding byte `at` (the breaks before it).
[[nodiscard]] inline std::int32_t lineOf(const Rope& rope, std::int32_t at);

[[nodiscard]] std::int32_t codePoints(const Rope& rope);
// The index of the code point holding byte `at`; codePoints at the end.
[[nodiscard]] std::int32_t byteToCodePoint(const Rope& rope, std::int32_t at);
// Where code point `cp` starts (`cp` clamped to [0, codePoints]; the end for codePoints).
[[nodiscard]] std::int32_t codePointToByte(const Rope& rope, std::int32_t cp);

// The document's length in UTF-16 units.
[[nodiscard]] std::int32_t utf16Length(const Rope& rope);
// The UTF-16 units before the code point holding byte `at`.
[[nodiscard]] std::int32_t byteToUtf16(const Rope& rope, std::int32_t at);
// Where the code point holding UTF-16 unit `u` starts (a pair's second unit lands on its
// start; `u` clamped to [0, utf16Length]; the end for utf16Length).
[[nodiscard]] std::int32_t utf16ToByte(const Rope& rope, std::int32_t u);

// The queries' other ways (text_counts.cpp).
std::int32_t lineOfOutOfLine(const Rope& rope, std::int32_t at);
std::int32_t lineStartOutOfLine(const Rope& rope, std::int32_t line);

// What an editor asks after every keystroke, the line of the cursor and where it starts,
// is answered inline from the finger's lines when the keystroke typed forward (the
// common case, a few loads); everything else goes out of line.
struct RopeCounter {
  static const Node* root(const Rope& rope) { return rope.root_.get(); }
  static std::int32_t length(const Rope& rope) { return rope.length_; }
  // The finger, when it names a leaf.
  static Finger* finger(const Rope& rope) {
    Finger* f = rope.finger_;
    return f != nullptr && f->leaf != nullptr ? f : nullptr;
  }

  // lineOf(at): inline when `at` lies in the finger's leaf, only a few bytes in front of its
  // gap were typed since the lines last looked and no checkpoint is due among them; out of
  // line otherwise. Without a leaf named and counted, `known` fails the first test
  // (finger_lines.h).
  static std::int32_t lineOf(const Rope& rope, std::int32_t at) {
    Finger* f = rope.finger_;
    if (f == nullptr) return lineOfOutOfLine(rope, at);
    FingerLines& c = f->lines;
    const std::int32_t from = c.known;
    const std::int64_t typed = std::int64_t(at) - f->start - from;
    if (std::uint64_t(typed) >= 16) [[unlikely]]
      return lineOfOutOfLine(rope, at);
    const std::int32_t p = from + std::int32_t(typed);
    if (from > f->textKept || p > f->gapAt || p >= c.checkpointsEnd) [[unlikely]]
      return lineOfOutOfLine(rope, at);
    std::int32_t lines = c.lines;
    std::int32_t lastBreak = c.lastBreak;
    if (p == from + 1) [[likely]] {  // one byte typed: no loop to set up
      if (f->bytes[from] == '\n') {
        ++lines;
        lastBreak = p;
      }
    } else {
      for (std::int32_t i = from; i < p; ++i) {
        if (f->bytes[i] == '\n') {
          ++lines;
          lastBreak = i + 1;
        }
      }
    }
    c.known = p;
    c.lines = lines;
    c.lastBreak = lastBreak;
    f->textKept = f->gapAt;
    return c.linesBefore + lines;
  }

  // lineStart(line): inline for the line of the finger's last answer while no edit touched
  // its text, after the last break before it in the leaf, or where the line holding the
  // leaf's front starts, once known; out of line otherwise.
  static std::int32_t lineStart(const Rope& rope, std::int32_t line) {
    const Finger* f = rope.finger_;
    if (f != nullptr) [[likely]] {
      const FingerLines& c = f->lines;
      if (c.known <= f->textKept && line == c.linesBefore + c.lines) [[likely]] {
        if (c.lastBreak >= 0) return f->start + c.lastBreak;
        if (c.lineStartBefore >= 0) return c.lineStartBefore;
      }
    }
    return lineStartOutOfLine(rope, line);
  }
};

inline std::int32_t lineOf(const Rope& rope, std::int32_t at) {
  // Offsets inside the finger's leaf are inside the document: no clamp to pass first.
  return RopeCounter::lineOf(rope, at);
}

inline std::int32_t lineStart(const Rope& rope, std::int32_t line) {
  return RopeCounter::lineStart(rope, line);
}

}  // namespace ropebench
