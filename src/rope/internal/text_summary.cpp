// Counting UTF-8 text and joining the counts of pieces (text_summary.h).
#include "rope/internal/text_summary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include <emmintrin.h>

namespace ropebench {

namespace {

bool isContinuation(unsigned byte) {
  return (byte & 0xC0u) == 0x80u;
}

// Code points and units of `size` bytes standing alone; `starts`, when given, gets for
// each byte whether it starts a code point.
void decode(const unsigned char* text, std::size_t size, std::int32_t& codePoints,
            std::int32_t& units, bool* starts = nullptr) {
  std::size_t i = 0;
  while (i < size) {
    // Runs of ASCII eight bytes at a time: the common text.
    if (starts == nullptr) {
      std::uint64_t word;
      while (i + 8 <= size &&
             (std::memcpy(&word, text + i, 8), (word & 0x8080808080808080u) == 0)) {
        codePoints += 8;
        units += 8;
        i += 8;
      }
      if (i == size) break;
    }
    const int length = sequenceLength(text + i, size - i);
    const std::size_t step = length == 0 ? 1 : std::size_t(length);
    if (starts != nullptr) {
      starts[i] = true;
      for (std::size_t j = 1; j < step; ++j)
        starts[i + j] = false;
    }
    codePoints += 1;
    units += length == 4 ? 2 : 1;
    i += step;
  }
}

}  // namespace

int sequenceLength(const unsigned char* p, std::size_t n) {
  const unsigned c = p[0];
  if (c < 0x80u) return 1;
  if (c < 0xC2u) return 0;  // a continuation byte, or the lead of an overlong pair
  if (c < 0xE0u) return n >= 2 && isContinuation(p[1]) ? 2 : 0;
  if (c < 0xF0u) {
    if (n < 3) return 0;
    const unsigned low = c == 0xE0u ? 0xA0u : 0x80u;   // no overlong form
    const unsigned high = c == 0xEDu ? 0x9Fu : 0xBFu;  // no surrogate
    return p[1] >= low && p[1] <= high && isContinuation(p[2]) ? 3 : 0;
  }
  if (c < 0xF5u) {
    if (n < 4) return 0;
    const unsigned low = c == 0xF0u ? 0x90u : 0x80u;
    const unsigned high = c == 0xF4u ? 0x8Fu : 0xBFu;  // nothing past U+10FFFF
    return p[1] >= low && p[1] <= high && isContinuation(p[2]) && isContinuation(p[3]) ? 4 : 0;
  }
  return 0;
}

namespace {

// 0xFF where text[i] is a '\n', of 16 bytes. These small steps are always inlined, also
// into the popcount build of addBreaks, which would not take them otherwise (its target
// differs).
[[gnu::always_inline]] inline __m128i breakBytes(const char* text) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  return _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'));
}
// The '\n' bytes among 16 (a sum of bytes: the build may lack a popcount instruction).
int breaksIn(__m128i breaks) {
  const __m128i sums = _mm_sad_epu8(_mm_and_si128(breaks, _mm_set1_epi8(1)), _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

// The '\n' bytes of text[0, 64) as bits, byte i at bit i.
[[gnu::always_inline]] inline std::uint64_t breakMask64(const char* text) {
  return std::uint64_t(unsigned(_mm_movemask_epi8(breakBytes(text)))) |
         std::uint64_t(unsigned(_mm_movemask_epi8(breakBytes(text + 16)))) << 16 |
         std::uint64_t(unsigned(_mm_movemask_epi8(breakBytes(text + 32)))) << 32 |
         std::uint64_t(unsigned(_mm_movemask_epi8(breakBytes(text + 48)))) << 48;
}
// The set bits of a word, without a popcount instruction (the build may lack one).
int bitsIn(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return int((x * 0x0101010101010101u) >> 56);
}
// The low k bits set, 0 <= k <= 64.
[[gnu::always_inline]] inline std::uint64_t lowBits(std::int32_t k) {
  return k >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (k & 63)) - 1;
}

// addBreaks for a buffer of fewer than 64 readable bytes: sixteen bytes a step, then one by
// one.
[[gnu::noinline]] void addBreaksInShort(const char* base, std::int32_t from, std::int32_t to,
                                        std::int32_t readable, std::int32_t& lines,
                                        std::int32_t& lastBreak) {
  for (; from + 16 <= to; from += 16) {
    const __m128i breaks = breakBytes(base + from);
    if (const unsigned mask = unsigned(_mm_movemask_epi8(breaks)); mask != 0) {
      lines += breaksIn(breaks);
      lastBreak = from + 32 - std::countl_zero(mask);
    }
  }
  if (from < to && from + 16 <= readable) {
    const unsigned mask =
        unsigned(_mm_movemask_epi8(breakBytes(base + from))) & ((1u << (to - from)) - 1);
    lines += bitsIn(mask);
    if (mask != 0) lastBreak = from + 32 - std::countl_zero(mask);
    return;
  }
  for (; from < to; ++from) {
    if (base[from] == '\n') {
      ++lines;
      lastBreak = from + 1;
    }
  }
}

}  // namespace

std::int32_t countBreaks(const char* text, std::size_t size) {
  if (size < 16) {
    std::int32_t total = 0;
    for (std::size_t i = 0; i < size; ++i)
      total += text[i] == '\n';
    return total;
  }
  // Sixteen lanes counting their matches (a match compares to -1, which subtracted adds
  // one), four steps of sixteen bytes at a time, summed before a lane can wrap: a block takes
  // at most 255 steps.
  std::int32_t total = 0;
  std::size_t i = 0;
  while (size - i >= 16) {
    __m128i sum = _mm_setzero_si128();
    const std::size_t end = i + std::min<std::size_t>((size - i) & ~std::size_t(15), 16 * 255);
    for (; end - i >= 64; i += 64) {
      sum = _mm_sub_epi8(sum, breakBytes(text + i));
      sum = _mm_sub_epi8(sum, breakBytes(text + i + 16));
      sum = _mm_sub_epi8(sum, breakBytes(text + i + 32));
      sum = _mm_sub_epi8(sum, breakBytes(text + i + 48));
    }
    for (; i < end; i += 16)
      sum = _mm_sub_epi8(sum, breakBytes(text + i));
    const __m128i sums = _mm_sad_epu8(sum, _mm_setzero_si128());
    total += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
  // The last bytes, fewer than sixteen: the high bits of the text's last sixteen.
  const auto rest = std::int32_t(size - i);
  const unsigned last = unsigned(_mm_movemask_epi8(breakBytes(text + size - 16)));
  return total + bitsIn(last >> (16 - rest));
}

namespace {

// addBreaks's body, built twice below: with the popcount instruction and without.
[[gnu::always_inline]] inline void addBreaksIn(const char* base, std::int32_t from, std::int32_t to,
                                               std::int32_t readable, std::int32_t& lines,
                                               std::int32_t& lastBreak) {
  if (readable < 64) [[unlikely]] {
    addBreaksInShort(base, from, to, readable, lines, lastBreak);
    return;
  }
  // Whole steps of sixty-four bytes while more than that is left, then one window of sixty-four
  // readable bytes holding the rest, the bytes outside [from, to) masked off: the text decides
  // no branch, so a scan of a few bytes costs what one of sixty-four does.
  for (; to - from > 64; from += 64) {
    const std::uint64_t mask = breakMask64(base + from);
    lines += std::popcount(mask);
    lastBreak = mask != 0 ? from + 64 - std::countl_zero(mask) : lastBreak;
  }
  // Bit j of the mask is byte from + j. The window starts at most 64 bytes before `from`,
  // and exactly 64 only for an empty range, which the low bits then clear whole.
  const std::int32_t window = std::min(from, readable - 64);
  const std::uint64_t mask =
      (breakMask64(base + window) >> ((from - window) & 63)) & lowBits(to - from);
  lines += std::popcount(mask);
  lastBreak = mask != 0 ? from + 64 - std::countl_zero(mask) : lastBreak;
}

[[gnu::target("popcnt")]] void addBreaksWithPopcount(const char* base, std::int32_t from,
                                                     std::int32_t to, std::int32_t readable,
                                                     std::int32_t& lines, std::int32_t& lastBreak) {
  addBreaksIn(base, from, to, readable, lines, lastBreak);
}
void addBreaksPortably(const char* base, std::int32_t from, std::int32_t to, std::int32_t readable,
                       std::int32_t& lines, std::int32_t& lastBreak) {
  addBreaksIn(base, from, to, readable, lines, lastBreak);
}

using AddBreaks = void (*)(const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t&,
                           std::int32_t&);
void chooseAddBreaks(const char* base, std::int32_t from, std::int32_t to, std::int32_t readable,
                     std::int32_t& lines, std::int32_t& lastBreak);
// The keystrokes' rescans count a window's bits at every question, so the machine's popcount
// instruction is used where it has one. The first call picks (not an ifunc, whose resolver
// runs before a sanitizer's runtime is up); every thread then reads the same choice.
std::atomic<AddBreaks> chosenAddBreaks{chooseAddBreaks};
void chooseAddBreaks(const char* base, std::int32_t from, std::int32_t to, std::int32_t readable,
                     std::int32_t& lines, std::int32_t& lastBreak) {
  __builtin_cpu_init();
  const AddBreaks chosen =
      __builtin_cpu_supports("popcnt") ? addBreaksWithPopcount : addBreaksPortably;
  chosenAddBreaks.store(chosen, std::memory_order_relaxed);
  chosen(base, from, to, readable, lines, lastBreak);
}

}  // namespace

void addBreaks(const char* base, std::int32_t from, std::int32_t to, std::int32_t readable,
               std::int32_t& lines, std::int32_t& lastBreak) {
  chosenAddBreaks.load(std::memory_order_relaxed)(base, from, to, readable, lines, lastBreak);
}

std::int32_t nthBreak(const char* text, std::size_t size, std::int32_t n) {
  std::size_t i = 0;
  for (; size - i >= 16; i += 16) {
    const __m128i breaks = breakBytes(text + i);
    const int here = breaksIn(breaks);
    if (here < n) {
      n -= here;
      continue;
    }
    unsigned mask = unsigned(_mm_movemask_epi8(breaks));
    while (--n > 0)
      mask &= mask - 1;
    return std::int32_t(i) + std::countr_zero(mask);
  }
  for (; i < size; ++i) {
    if (text[i] == '\n' && --n == 0) return std::int32_t(i);
  }
  return -1;
}

TextSummary summarizeLines(std::string_view text) {
  TextSummary s;
  s.bytes = std::int32_t(text.size());
  s.lines = countBreaks(text.data(), text.size());
  s.codePoints = s.utf16 = TextSummary::kUncounted;
  return s;
}

TextSummary summarize(std::string_view text) {
  TextSummary s;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  s.bytes = std::int32_t(text.size());
  s.lines = countBreaks(text.data(), text.size());
  decode(bytes, text.size(), s.codePoints, s.utf16);
  const std::size_t edge = std::min<std::size_t>(3, text.size());
  s.head.length = s.tail.length = std::uint8_t(edge);
  std::memcpy(s.head.bytes, bytes, edge);
  std::memcpy(s.tail.bytes, bytes + text.size() - edge, edge);
  return s;
}

Edge frontOf(Edge first, Edge second) {
  Edge e = first;
  for (std::uint8_t i = 0; e.length < 3 && i < second.length; ++i)
    e.bytes[e.length++] = second.bytes[i];
  return e;
}

Edge backOf(Edge first, Edge second) {
  std::uint8_t all[6];
  std::memcpy(all, first.bytes, first.length);
  std::memcpy(all + first.length, second.bytes, second.length);
  const int total = first.length + second.length;
  Edge e{};
  e.length = std::uint8_t(std::min(3, total));
  std::memcpy(e.bytes, all + total - e.length, e.length);
  return e;
}

namespace {

// The code points and units that start among the first `count` bytes of the window, decoded
// as a piece standing alone.
struct WindowCounts {
  std::int32_t codePoints = 0, utf16 = 0;
};
WindowCounts countFront(const unsigned char* window, std::size_t size, std::size_t count,
                        bool* startsAtCount) {
  WindowCounts c;
  std::size_t i = 0;
  while (i < count) {
    const int length = sequenceLength(window + i, size - i);
    c.codePoints += 1;
    c.utf16 += length == 4 ? 2 : 1;
    i += length == 0 ? 1 : std::size_t(length);
  }
  if (startsAtCount != nullptr) *startsAtCount = i == count;
  return c;
}

}  // namespace

SeamCounts seamCounts(Edge before, Edge after) {
  unsigned char window[6];
  std::memcpy(window, before.bytes, before.length);
  std::memcpy(window + before.length, after.bytes, after.length);
  bool starts = true;
  const WindowCounts joined =
      countFront(window, std::size_t(before.length + after.length), before.length, &starts);
  const WindowCounts alone = countFront(window, before.length, before.length, nullptr);
  return {joined.codePoints - alone.codePoints, joined.utf16 - alone.utf16,
          after.length == 0 || starts};
}

TextSummary join(const TextSummary& first, const TextSummary& second) {
  if (first.bytes == 0) return second;
  if (second.bytes == 0) return first;
  TextSummary s;
  s.bytes = first.bytes + second.bytes;
  s.lines = first.lines + second.lines;
  if (!unitsCounted(first) || !unitsCounted(second)) [[likely]] {
    // Only the lines count: the edges serve the units, which are counted afresh when asked.
    s.codePoints = s.utf16 = TextSummary::kUncounted;
    return s;
  }
  s.head = frontOf(first.head, second.head);
  s.tail = backOf(first.tail, second.tail);
  // The seam changes only what starts among the six bytes around it (text_summary.h).
  unsigned char window[6];
  std::memcpy(window, first.tail.bytes, first.tail.length);
  std::memcpy(window + first.tail.length, second.head.bytes, second.head.length);
  const std::size_t size = std::size_t(first.tail.length + second.head.length);
  std::int32_t joinedCp = 0, joinedUnits = 0, aloneCp = 0, aloneUnits = 0;
  decode(window, size, joinedCp, joinedUnits);
  decode(window, first.tail.length, aloneCp, aloneUnits);
  std::int32_t headCp = 0, headUnits = 0;
  decode(second.head.bytes, second.head.length, headCp, headUnits);
  s.codePoints = first.codePoints + second.codePoints + (joinedCp - aloneCp - headCp);
  s.utf16 = first.utf16 + second.utf16 + (joinedUnits - aloneUnits - headUnits);
  return s;
}

}  // namespace ropebench
