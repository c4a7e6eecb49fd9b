// The counting queries against a plain string: texts of line breaks, "\r\n", 2-, 3- and
// 4-byte UTF-8 and invalid bytes, cut across leaves by hand and by random edits, splits and
// concats (handed over,
// so that the finger's gap is open between queries), and versions kept while a later one is
// edited. Seeded; a failing seed and step are printed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hand_built.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"
#include "rope/internal/text_summary.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;

// The queries on a string, decoded byte by byte.
class Model {
 public:
  explicit Model(std::string_view text) : text_(text), units_(text.size(), 0) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = validLength(b + i, text.size() - i);
      units_[i] = n == 4 ? 2 : 1;
      i += n == 0 ? 1 : n;
    }
  }

  std::int32_t length() const { return std::int32_t(text_.size()); }
  std::int32_t lineCount() const { return lineOf(length()) + 1; }
  std::int32_t lineOf(std::int32_t at) const {
    at = clamp(at, length());
    std::int32_t lines = 0;
    for (std::int32_t i = 0; i < at; ++i)
      lines += text_[std::size_t(i)] == '\n';
    return lines;
  }
  std::int32_t lineStart(std::int32_t line) const {
    if (line <= 0) return 0;
    for (std::int32_t i = 0; i < length(); ++i) {
      if (text_[std::size_t(i)] == '\n' && --line == 0) return i + 1;
    }
    return length();
  }
  std::int32_t codePoints() const { return countBefore(length(), false); }
  std::int32_t utf16Length() const { return countBefore(length(), true); }
  std::int32_t byteToCodePoint(std::int32_t at) const { return countBefore(holder(at), false); }
  std::int32_t byteToUtf16(std::int32_t at) const { return countBefore(holder(at), true); }
  std::int32_t codePointToByte(std::int32_t cp) const { return startByCount(cp, false); }
  std::int32_t utf16ToByte(std::int32_t u) const { return startByCount(u, true); }

 private:
  static std::int32_t clamp(std::int32_t v, std::int32_t high) {
    return v < 0 ? 0 : (v > high ? high : v);
  }
  // Written from the table of well-formed sequences, apart from the rope's decoder.
  static std::size_t validLength(const unsigned char* b, std::size_t n) {
    auto in = [&](std::size_t i, unsigned lo, unsigned hi) {
      return i < n && b[i] >= lo && b[i] <= hi;
    };
    const unsigned c = b[0];
    if (c <= 0x7F) return 1;
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
      return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
      return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }
  // The start of the code point holding byte `at`, clamped; the end for the end.
  std::int32_t holder(std::int32_t at) const {
    at = clamp(at, length());
    while (at < length() && units_[std::size_t(at)] == 0)
      --at;
    return at;
  }
  std::int32_t countBefore(std::int32_t at, bool utf16) const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < at; ++i) {
      const int u = units_[std::size_t(i)];
      n += utf16 ? u : (u > 0);
    }
    return n;
  }
  std::int32_t startByCount(std::int32_t target, bool utf16) const {
    if (target <= 0) return 0;
    std::int32_t seen = 0;
    for (std::int32_t i = 0; i < length(); ++i) {
      const int u = units_[std::size_t(i)];
      if (u == 0) continue;
      seen += utf16 ? u : 1;
      if (target < seen) return i;
    }
    return length();
  }

  std::string text_;
  std::vector<std::uint8_t> units_;
};

// Every query at `at` (a byte offset, a line, a code point or a unit index alike).
void expectQueriesAt(const Rope& rope, const Model& model, std::int32_t at,
                     const std::string& where) {
  EXPECT_EQ(lineOf(rope, at), model.lineOf(at)) << where << " lineOf " << at;
  EXPECT_EQ(lineStart(rope, at), model.lineStart(at)) << where << " lineStart " << at;
  EXPECT_EQ(byteToCodePoint(rope, at), model.byteToCodePoint(at))
      << where << " byteToCodePoint " << at;
  EXPECT_EQ(codePointToByte(rope, at), model.codePointToByte(at))
      << where << " codePointToByte " << at;
  EXPECT_EQ(byteToUtf16(rope, at), model.byteToUtf16(at)) << where << " byteToUtf16 " << at;
  EXPECT_EQ(utf16ToByte(rope, at), model.utf16ToByte(at)) << where << " utf16ToByte " << at;
}

void expectTotals(const Rope& rope, const Model& model, const std::string& where) {
  EXPECT_EQ(lineCount(rope), model.lineCount()) << where;
  EXPECT_EQ(codePoints(rope), model.codePoints()) << where;
  EXPECT_EQ(utf16Length(rope), model.utf16Length()) << where;
}

void expectEveryQuery(const Rope& rope, const std::string& where) {
  const std::string text = documentOf(rope);
  const Model model(text);
  expectTotals(rope, model, where);
  for (std::int32_t at = -1; at <= model.length() + 1; ++at)
    expectQueriesAt(rope, model, at, where);
}

TEST(TextCountsTest, SmallTextsAnswerAsTheHeaderSays) {
  const Rope r = insert(emptyRope(), 0, "h\xC3\xA9\nw");
  EXPECT_EQ(lineCount(r), 2);
  EXPECT_EQ(lineOf(r, 4), 1);
  EXPECT_EQ(lineStart(r, 1), 4);
  EXPECT_EQ(lineStart(r, 2), 5);  // lineCount: the end
  EXPECT_EQ(codePoints(r), 4);
  EXPECT_EQ(byteToCodePoint(r, 2), 1);
  EXPECT_EQ(byteToUtf16(r, 2), 1);
  EXPECT_EQ(lineCount(emptyRope()), 1);
  EXPECT_EQ(codePoints(emptyRope()), 0);
  EXPECT_EQ(lineStart(emptyRope(), 3), 0);
  const Rope pair = insert(emptyRope(), 0, "a\xF0\x9F\x98\x80z");  // U+1F600: two units
  EXPECT_EQ(utf16Length(pair), 4);
  EXPECT_EQ(utf16ToByte(pair, 2), 1);  // the pair's second unit lands on its start
  EXPECT_EQ(utf16ToByte(pair, 3), 5);
}

// Leaves assembled by hand, so that sequences, "\r\n" and invalid bytes sit across their edges.
Rope ropeOfLeaves(const std::vector<std::string_view>& leaves, bool balanced) {
  std::vector<NodeRef> level;
  for (std::string_view leaf : leaves)
    level.push_back(makeBorrowedLeaf(leaf));
  if (!balanced) {
    NodeRef tree = std::move(level.back());
    for (std::size_t i = level.size() - 1; i-- > 0;)
      tree = makeBranch(std::move(level[i]), std::move(tree));
    return ropeFromRoot(std::move(tree));
  }
  while (level.size() > 1) {
    std::vector<NodeRef> above;
    for (std::size_t i = 0; i + 1 < level.size(); i += 2)
      above.push_back(makeBranch(std::move(level[i]), std::move(level[i + 1])));
    if (level.size() % 2 == 1) above.push_back(std::move(level.back()));
    level = std::move(above);
  }
  return ropeFromRoot(std::move(level.front()));
}

TEST(TextCountsTest, SequencesAcrossLeafEdgesCountAsInOnePiece) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"ab\xF0", "\x9F",
       "\x98\x80"
       "c"},                                 // a 4-byte sequence over three leaves
      {"\xF0", "\x9F", "\x98", "\x80"},      // one byte per leaf
      {"x\xE2\x82", "\xAC\n", "\r", "\ny"},  // "€" and "\r\n" cut
      {"\xE2\x82", "A", "\xAC"},             // a cut sequence that another byte breaks
      {"\xC3", "", "\xA9", "\x80\x80"},      // an empty leaf inside "é", stray continuations
      {"\xED\xA0", "\x80", "\xC0\xAF", "\xF4\x90\x80\x80"},  // surrogate, overlong, past U+10FFFF
      {"\xF0\x9F\x98", "\x80\xF0\x9F", "\x98\x80\xF0", "\x9F"},  // pairs end to end, one cut short
      {"\n\n", "", "\n", "\xFF\xFE"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (bool balanced : {false, true}) {
      expectEveryQuery(ropeOfLeaves(cases[i], balanced),
                       "case " + std::to_string(i) + (balanced ? " balanced" : " spine"));
    }
  }
}

// Every query at the byte offsets, lines, code points and units within a few of the
// text's own positions `near`: where a long leaf's spans meet, and its edges.
void expectQueriesNear(const Rope& rope, const std::string& text,
                       const std::vector<std::int32_t>& near, const std::string& where) {
  const Model model(text);
  expectTotals(rope, model, where);
  for (std::int32_t b : near) {
    for (std::int32_t d = -5; d <= 5; ++d) {
      const std::int32_t at = b + d;
      EXPECT_EQ(lineOf(rope, at), model.lineOf(at)) << where << " lineOf " << at;
      EXPECT_EQ(byteToCodePoint(rope, at), model.byteToCodePoint(at))
          << where << " byteToCodePoint " << at;
      EXPECT_EQ(byteToUtf16(rope, at), model.byteToUtf16(at)) << where << " byteToUtf16 " << at;
      const std::int32_t line = model.lineOf(b) + d;
      EXPECT_EQ(lineStart(rope, line), model.lineStart(line)) << where << " lineStart " << line;
      const std::int32_t cp = model.byteToCodePoint(b) + d;
      EXPECT_EQ(codePointToByte(rope, cp), model.codePointToByte(cp))
          << where << " codePointToByte " << cp;
      const std::int32_t unit = model.byteToUtf16(b) + d;
      EXPECT_EQ(utf16ToByte(rope, unit), model.utf16ToByte(unit))
          << where << " utf16ToByte " << unit;
    }
  }
}

// A long inserted text stays one leaf; queries inside it read one span of 1024 bytes from
// the counts kept at every span's front. Sequences, "\r\n" and invalid bytes across the
// spans' seams, a leaf of whole spans only, a leaf whose breaks all lie in its first span,
// one with none; alone, and between short leaves that sequences cross into.
TEST(TextCountsTest, LongLeavesAnswerFromTheirSpansAsFromTheWholeText) {
  const auto at = [](std::string text, std::size_t where, std::string_view bytes) {
    text.replace(where, bytes.size(), bytes);
    return text;
  };
  std::string lines;
  for (int i = 0; lines.size() < 5000; ++i)
    lines += std::string(std::size_t(i % 70), char('a' + i % 26)) + "\n";
  std::string twoByte;
  while (twoByte.size() < 4200)
    twoByte += "x\xC3\xA9";  // every seam cuts an "é" or lands on one
  const std::vector<std::string> texts = {
      at(at(at(at(lines, 1023, "\r\n"), 2046, "\xF0\x9F\x98\x80"), 3071, "\xE2\x82\xAC"), 4095,
         "\xFF\x80\xF0\x9F"),
      twoByte,
      at(std::string(3 * 1024, 'q'), 0, "\n\n"),  // whole spans, breaks in the first only
      std::string(2500, '\n'),
      at(std::string(6000, 'n'), 5999, "\xF0"),  // no break; a lead cut off at the end
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    std::vector<std::int32_t> near = {0, std::int32_t(text.size())};
    for (std::int32_t b = 1024; b < std::int32_t(text.size()); b += 1024)
      near.push_back(b);
    const std::string where = "text " + std::to_string(i);
    expectQueriesNear(insert(emptyRope(), 0, text), text, near, where + " alone");
    const Rope between = ropeOfLeaves({"\xE2\x82", text, "\xAC\n\xF0\x9F"}, false);
    for (std::int32_t& b : near)
      b += 2;
    expectQueriesNear(between, "\xE2\x82" + text + "\xAC\n\xF0\x9F", near, where + " between");
  }
}

// A long leaf's spans are kept with its summary and forgotten with it: a version asked,
// then dropped, lets the leaf be cut where it lies, and the next answer reads the new text.
TEST(TextCountsTest, ALongLeafCutWhereItLiesIsCountedAgain) {
  std::string text;
  for (int i = 0; text.size() < 4000; ++i)
    text += i % 3 == 0 ? "\xC3\xA9\n" : "abc";
  Rope rope = insert(emptyRope(), 0, text);
  {
    const Rope kept = rope;  // asked while shared
    expectQueriesNear(kept, text, {1500, 3500}, "kept");
  }
  eraseFrom(rope, 1000, 1500);  // the only version left: cut in place
  text.erase(1000, 1500);
  expectQueriesNear(rope, text, {0, 1000, 1024, 2048, std::int32_t(text.size())}, "cut");
  insertInto(rope, 700, "\n\n");
  text.insert(700, "\n\n");
  expectQueriesNear(rope, text, {700, 1024, 2048}, "inserted");
}

// lineOf on a rope without a finger keeps where the line starts for the lineStart that
// follows; any change of the rope between the two must void it, however it changes: a
// general edit in place, an edit that names a finger, an edit of a copy (the original keeps
// its answer), or another value assigned.
TEST(TextCountsTest, ALineStartKeptByLineOfDoesNotOutliveAChange) {
  {
    // First in its process (ctest runs each test alone): a rope of one leaf keeps no
    // summary, so nothing else has turned the hooks on yet.
    Rope rope = ropeOfLeaves({"ab\ncd\nef"}, true);
    const std::int32_t line = lineOf(rope, 7);
    eraseFrom(rope, 0, 1);
    insertInto(rope, 3, "\n");
    const Rope copy = rope;  // no finger left, the same root and length
    EXPECT_EQ(lineStart(rope, line), Model(documentOf(rope)).lineStart(line)) << "one leaf";
  }
  const std::string longText(1500, 'z');  // a general insert: no leaf takes it whole
  using Edit = void (*)(Rope&, Rope&, const std::string&);
  const std::pair<const char*, Edit> edits[] = {
      {"a long insert in front", [](Rope& r, Rope&, const std::string& t) { insertInto(r, 0, t); }},
      {"a byte typed in front", [](Rope& r, Rope&, const std::string&) { insertInto(r, 1, "q"); }},
      {"an erase across leaves and an insert of as many bytes",
       [](Rope& r, Rope&, const std::string&) {
         eraseFrom(r, 1, 6);
         insertInto(r, 0, "123456");
       }},
      // Same root and length, no finger left, other lines: only the forgotten nodes tell.
      {"a break typed in front, the last byte erased, then copied",
       [](Rope& r, Rope& copy, const std::string&) {
         insertInto(r, 0, "\n");
         eraseFrom(r, r.length() - 1, 1);
         copy = r;
       }},
      {"a copy edited",
       [](Rope& r, Rope& copy, const std::string&) {
         copy = r;
         insertInto(copy, 0, "qq");
       }},
      {"another value",
       [](Rope& r, Rope&, const std::string&) { r = insert(emptyRope(), 0, "x\ny\nzz\nw"); }},
  };
  for (const auto& [name, edit] : edits) {
    for (std::int32_t at : {3, 6, 9, 14}) {
      Rope rope = ropeOfLeaves({"ab\ncd", "ef", "gh\nij", "kl\n", "mnop"}, true);
      Rope copy = emptyRope();
      const std::int32_t line = lineOf(rope, at);
      edit(rope, copy, longText);
      const std::string where = std::string(name) + " after lineOf " + std::to_string(at);
      EXPECT_EQ(lineStart(rope, line), Model(documentOf(rope)).lineStart(line)) << where;
      EXPECT_EQ(lineStart(copy, line), Model(documentOf(copy)).lineStart(line)) << where;
      // The answer asked again, and for the copy's line, agrees too.
      const std::int32_t again = lineOf(rope, at);
      EXPECT_EQ(lineStart(rope, again), Model(documentOf(rope)).lineStart(again)) << where;
    }
  }
}

// The finger's lines, counted up to the cursor, are kept over a backspace there when the
// erased bytes hold no break and nothing else changed the leaf since the question: each
// case edits the finger's leaf after one question and asks again at the cursor.
TEST(TextCountsTest, TheFingersLinesSurviveOnlyAPlainBackspace) {
  struct Case {
    const char* name;
    std::int32_t cursor;  // where the first question is asked, after `typed` is typed there
    const char* typed;
    void (*edit)(Rope&, std::int32_t& cursor);
  };
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 40; ++i)
      t += std::string(std::size_t(i % 7), 'a' + char(i % 26)) + "\n";
    return t;  // about 160 bytes: one leaf
  }();
  const Case cases[] = {
      {"a backspace", 90, "y", [](Rope& r, std::int32_t& c) { eraseFrom(r, --c, 1); }},
      {"a backspace of a break", 91, "y",
       [](Rope& r, std::int32_t& c) {
         while (documentOf(r)[std::size_t(c - 1)] != '\n')
           eraseFrom(r, --c, 1);
         eraseFrom(r, --c, 1);
       }},
      {"a few bytes with a break", 92, "y",
       [](Rope& r, std::int32_t& c) {
         const std::int32_t at = std::int32_t(documentOf(r).rfind('\n', std::size_t(c - 1)));
         eraseFrom(r, at - 1, c - at + 1);
         c = at - 1;
       }},
      {"a break erased in front, one typed back, then a backspace", 100, "y",
       [](Rope& r, std::int32_t& c) {
         const std::int32_t at = std::int32_t(documentOf(r).rfind('\n', std::size_t(c - 10)));
         eraseFrom(r, at, 1);
         insertInto(r, c - 1, "x");  // the gap is back at the cursor
         eraseFrom(r, c - 1, 1);
         --c;
       }},
      {"a break typed over, then a backspace", 80, "\n",
       [](Rope& r, std::int32_t& c) {
         eraseFrom(r, c - 1, 1);
         insertInto(r, c - 1, "x");
         eraseFrom(r, --c, 1);
       }},
      {"a byte typed, then a backspace", 80, "y",
       [](Rope& r, std::int32_t& c) {
         insertInto(r, c, "\n");
         eraseFrom(r, c, 1);
       }},
      {"a backspace across the 64-byte mark", 66, "y",
       [](Rope& r, std::int32_t& c) {
         for (int i = 0; i < 5; ++i)
           eraseFrom(r, --c, 1);
       }},
      {"bytes behind the cursor erased, then a backspace", 70, "y",
       [](Rope& r, std::int32_t& c) {
         eraseFrom(r, c + 2, 5);
         eraseFrom(r, --c, 1);
       }},
  };
  for (const Case& k : cases) {
    Rope rope = insert(emptyRope(), 0, text);
    std::int32_t cursor = k.cursor;
    insertInto(rope, cursor - 1, k.typed);  // names the finger's leaf
    EXPECT_EQ(lineOf(rope, cursor), Model(documentOf(rope)).lineOf(cursor)) << k.name;
    k.edit(rope, cursor);
    const Model model(documentOf(rope));
    const std::int32_t line = lineOf(rope, cursor);
    EXPECT_EQ(line, model.lineOf(cursor)) << k.name;
    EXPECT_EQ(lineStart(rope, line), model.lineStart(line)) << k.name;
    // And the next keystroke, typed at the cursor, is counted from there.
    insertInto(rope, cursor, "z\n");
    cursor += 2;
    const Model typed(documentOf(rope));
    EXPECT_EQ(lineOf(rope, cursor), typed.lineOf(cursor)) << k.name << ", typed on";
    EXPECT_EQ(lineStart(rope, lineOf(rope, cursor)), typed.lineStart(typed.lineOf(cursor)))
        << k.name << ", typed on";
  }
}

// The break scans and counts read sixty-four bytes a step, the rest as one window of sixty-four
// bytes that starts before the range where the buffer ends close behind it, and buffers under
// sixty-four bytes sixteen at a time: breaks on either side of every step's edge (four in
// one lane of a 64-byte step), ranges ending just before and after them, and buffers that
// end right at the range, against a byte loop.
TEST(TextCountsTest, BreakScansAgreeWithAByteLoopAtEveryStepEdge) {
  std::string text(140, 'x');
  for (std::size_t at : {0u, 14u, 15u, 16u, 17u, 31u, 32u, 47u, 48u, 63u, 64u, 69u, 79u, 80u, 96u,
                         112u, 127u, 128u, 139u})
    text[at] = '\n';
  const auto size = std::int32_t(text.size());
  for (std::int32_t from = 0; from <= size; ++from) {
    for (std::int32_t to = from; to <= size; ++to) {
      std::int32_t lines = 0, lastBreak = -1, wantLines = 0, wantLast = -1;
      for (std::int32_t i = from; i < to; ++i) {
        if (text[std::size_t(i)] == '\n') {
          ++wantLines;
          wantLast = i + 1;
        }
      }
      // A buffer of exactly [0, to), so that reading past it would be out of bounds.
      const std::vector<char> exact(text.begin(), text.begin() + to);
      for (std::int32_t readable : {to, size}) {
        const char* base = readable == to ? exact.data() : text.data();
        lines = 0;
        lastBreak = -1;
        addBreaks(base, from, to, readable, lines, lastBreak);
        ASSERT_EQ(lines, wantLines) << from << ".." << to << " readable " << readable;
        ASSERT_EQ(lastBreak, wantLast) << from << ".." << to << " readable " << readable;
      }
      ASSERT_EQ(countBreaks(exact.data() + from, std::size_t(to - from)), wantLines)
          << from << ".." << to;
      for (std::int32_t n = 1; n <= wantLines + 1; ++n) {
        std::int32_t seen = 0, want = -1;
        for (std::int32_t i = from; i < to && want < 0; ++i) {
          if (text[std::size_t(i)] == '\n' && ++seen == n) want = i - from;
        }
        ASSERT_EQ(nthBreak(exact.data() + from, std::size_t(to - from), n), want)
            << from << ".." << to << " break " << n;
      }
    }
  }
  // A lane of the count meets a break at every step: it must not wrap across blocks.
  for (std::size_t size : {4079u, 4080u, 4081u, 9000u}) {
    const std::string breaks(size, '\n');
    EXPECT_EQ(countBreaks(breaks.data(), breaks.size()), std::int32_t(size)) << size;
  }
}

// Pieces the random texts are made of: each of them, cut anywhere, lands at leaf edges and
// next to other pieces' bytes.
const std::string_view kPieces[] = {
    "a",
    "word ",
    "\n",
    "\r\n",
    "\r",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80",
    "\x80",
    "\xFF",
    "\xC0\xAF",
    "\xED\xA0\x80",
    "\xE2\x82",
    "\xF0\x9F",
    "\xF4\x90\x80\x80",
};

std::string randomText(std::mt19937& rng, std::size_t pieces) {
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    std::string_view piece = kPieces[rng() % std::size(kPieces)];
    if (rng() % 8 == 0) piece = piece.substr(rng() % piece.size());  // a piece cut short
    text += piece;
  }
  return text;
}

TEST(TextCountsTest, RandomEditsAgreeWithAStringAtRandomOffsets) {
  const test_support::Start starts[] = {test_support::Start::Empty, test_support::Start::HandBuilt};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    const test_support::Choose choose = [&](std::uint32_t n) { return n == 0 ? 0 : rng() % n; };
    Rope rope = test_support::startingRope(starts[seed % 2], choose, seed);
    std::string text = documentOf(rope);
    std::vector<std::pair<Rope, std::string>> kept;
    std::vector<std::string> owned;  // the inserted texts outlive the ropes that borrow them
    owned.reserve(400);
    std::int32_t cursor = 0;
    for (int step = 0; step < 300; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const auto length = std::int32_t(text.size());
      const unsigned kind = rng() % 12;
      if (kind < 6 || length == 0) {  // typing near the cursor, sometimes a long text
        const std::int32_t at = rng() % 3 == 0 ? std::int32_t(rng() % (length + 1)) : cursor;
        owned.push_back(randomText(rng, rng() % 12 == 0 ? 300 : 1 + rng() % 3));
        insertInto(rope, at, owned.back());
        text.insert(std::size_t(at), owned.back());
        cursor = at + std::int32_t(owned.back().size());
      } else if (kind < 9) {  // backspaces and cuts
        const std::int32_t count = rng() % 4 == 0 ? 1 + std::int32_t(rng() % 200) : 1;
        const std::int32_t at =
            std::max(0, (rng() % 2 == 0 ? cursor : std::int32_t(rng() % length)) - count);
        eraseFrom(rope, at, count);
        text.erase(std::size_t(at), std::size_t(count));
        cursor = at;
      } else if (kind == 9) {  // split, the halves asked, and joined the other way round
        const std::int32_t at = std::int32_t(rng() % (length + 1));
        auto [front, back] = split(std::move(rope), at);
        const std::string frontText = text.substr(0, std::size_t(at));
        const std::string backText = text.substr(std::size_t(at));
        const Rope& half = rng() % 2 == 0 ? front : back;
        const std::string& halfText = &half == &front ? frontText : backText;
        const Model halfModel(halfText);
        expectTotals(half, halfModel, where + " half");
        expectQueriesAt(half, halfModel, std::int32_t(rng() % (halfText.size() + 1)),
                        where + " half");
        rope = concat(std::move(back), std::move(front));
        text = backText + frontText;
        cursor = std::int32_t(backText.size());
      } else if (kind == 10 && kept.size() < 4) {  // a version kept: copying ends the finger
        kept.emplace_back(rope, text);
      } else if (!kept.empty()) {  // one dropped: its nodes go back to the pools, and come back
        kept.erase(kept.begin() + std::ptrdiff_t(rng() % kept.size()));
      }
      cursor = std::min<std::int32_t>(cursor, std::int32_t(text.size()));
      // What an editor asks after most keystrokes (some go by unasked, so that several
      // edits change the finger's leaf between two questions), and now and then anything.
      if (rng() % 3 == 0 && step % 5 != 0) continue;
      const Model model(text);
      const std::int32_t line = lineOf(rope, cursor);
      ASSERT_EQ(line, model.lineOf(cursor)) << where;
      ASSERT_EQ(lineStart(rope, line), model.lineStart(line)) << where;
      if (step % 5 == 0) {
        expectTotals(rope, model, where);
        for (int q = 0; q < 6; ++q) {
          expectQueriesAt(rope, model, std::int32_t(rng() % (text.size() + 2)) - 1, where);
        }
      }
      if (::testing::Test::HasFailure()) return;
    }
    ASSERT_EQ(documentOf(rope), text);
    // Versions kept along the way still answer for their own text.
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const Model model(kept[i].second);
      const std::string where =
          "seed " + std::to_string(seed) + " kept version " + std::to_string(i);
      expectTotals(kept[i].first, model, where);
      for (int q = 0; q < 20; ++q) {
        expectQueriesAt(kept[i].first, model, std::int32_t(rng() % (kept[i].second.size() + 1)),
                        where);
      }
    }
  }
}

}  // namespace
}  // namespace ropebench
