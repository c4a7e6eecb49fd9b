// What the counting queries (text_counts.h) know of a piece of text: its bytes, line breaks,
// code points and UTF-16 units, counted as if the piece stood alone, and its first and last
// three bytes, which are all that decide how two pieces side by side count together.
//
// The text is read as UTF-8 decoded greedily from its start: a well-formed sequence (no
// overlong form, no surrogate, nothing past U+10FFFF) is one code point of one UTF-16 unit,
// two for a 4-byte one; every other byte is one code point and one unit on its own. A break
// is a '\n' (so "\r\n" is one break and a lone '\r' none). Whether a byte starts a code
// point depends only on the three bytes before it and the three after, so a piece counted
// alone is off only within three bytes of either edge, and joining two pieces corrects the
// counts from the six bytes around the seam alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ropebench {

struct Edge {
  std::uint8_t bytes[3];
  std::uint8_t length;  // 0 to 3: fewer only when the whole piece is shorter
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes), length}; }
};

struct TextSummary {
  // codePoints and utf16 of a summary counted for its lines alone (summarizeLines), which
  // skips the decoding: what every line query needs.
  static constexpr std::int32_t kUncounted = -1;

  std::int32_t bytes = 0;
  std::int32_t lines = 0;  // '\n' bytes
  std::int32_t codePoints = 0;
  std::int32_t utf16 = 0;
  Edge head{};  // the first bytes
  Edge tail{};  // the last bytes
};

// The length of the well-formed sequence at the front of `text`, or 0 when its first byte
// starts none (text not empty).
int sequenceLength(const unsigned char* text, std::size_t size);

// Counts of `text` standing alone.
TextSummary summarize(std::string_view text);
// Its bytes and breaks only; code points and units kUncounted, edges empty.
TextSummary summarizeLines(std::string_view text);
inline bool unitsCounted(const TextSummary& s) {
  return s.codePoints != TextSummary::kUncounted;
}
// Counts of `first` then `second` (units uncounted when either's are).
TextSummary join(const TextSummary& first, const TextSummary& second);

// The '\n' bytes in text.
std::int32_t countBreaks(const char* text, std::size_t size);
// The '\n' bytes of base[from, to) added to `lines`, and `lastBreak` set to the offset
// after the last of them (unchanged when there is none), from <= to <= readable: sixty-four
// bytes a step, the last step a window that may read any of base[0, readable) (which may
// hold anything) on either side of the range rather than byte by byte.
void addBreaks(const char* base, std::int32_t from, std::int32_t to, std::int32_t readable,
               std::int32_t& lines, std::int32_t& lastBreak);
// The offset of the n-th '\n' (counted from 1) in text, or -1 when it holds fewer.
std::int32_t nthBreak(const char* text, std::size_t size, std::int32_t n);

// In a document whose bytes before position x end with `before` (its last three bytes, or all
// of them) and whose bytes from x begin with `after` (the next three, or all there are):
// what to add to the counts of [0, x) standing alone to have the code points and UTF-16 units
// that start before x in the document (a sequence across x counts whole at its start), and
// whether the byte at x starts a code point.
struct SeamCounts {
  std::int32_t codePoints;
  std::int32_t utf16;
  bool startsAtX;
};
SeamCounts seamCounts(Edge before, Edge after);

// The first three bytes of `first` then `second`, and the last three.
Edge frontOf(Edge first, Edge second);
Edge backOf(Edge first, Edge second);

}  // namespace ropebench
