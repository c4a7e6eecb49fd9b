// The code-point-to-byte conversion against a model that keeps the document's widths in
// a plain vector, over random edits of texts with code points of every length.
#include "replay/code_point_widths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "replay/utf8.h"

namespace ropebench::replay {
namespace {

const std::string kCodePoints[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8C\x8D"};

std::vector<int> widthsOf(const std::string& text) {
  std::vector<int> widths;
  for (std::size_t i = 0; i < text.size();) {
    widths.push_back(sequenceLength(static_cast<unsigned char>(text[i])));
    i += std::size_t(widths.back());
  }
  return widths;
}

void expectSameOffsets(const CodePointWidths& widths, const std::vector<int>& model) {
  ASSERT_EQ(widths.codePoints(), std::int64_t(model.size()));
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i <= model.size(); ++i) {
    ASSERT_EQ(widths.byteOffset(std::int64_t(i)), bytes) << "at code point " << i;
    if (i < model.size()) bytes += model[i];
  }
  EXPECT_EQ(widths.bytes(), bytes);
}

TEST(CodePointWidths, MatchesAModelOverRandomEdits) {
  std::mt19937 random(19);
  for (int run = 0; run < 20; ++run) {
    std::string start;
    // Up to several blocks of widths, so that edits cross and cut them.
    for (int i = int(random() % (run % 2 ? 400 : 40)); i > 0; --i)
      start += kCodePoints[random() % 4];
    CodePointWidths widths(start);
    std::vector<int> model = widthsOf(start);
    for (int step = 0; step < 200; ++step) {
      const auto at = std::int64_t(random() % (model.size() + 1));
      const auto removed = std::int64_t(random() % (model.size() - std::size_t(at) + 1) / 2);
      std::string inserted;
      // Mostly typing and backspacing, sometimes a paste.
      const int length = random() % 8 == 0 ? int(random() % 120) : int(random() % 2);
      for (int i = 0; i < length; ++i)
        inserted += kCodePoints[random() % 4];
      const std::int64_t bytesBefore =
          std::accumulate(model.begin(), model.begin() + at, std::int64_t(0));
      const std::int64_t bytesRemoved =
          std::accumulate(model.begin() + at, model.begin() + at + removed, std::int64_t(0));
      const CodePointWidths::ByteRange range = widths.replace(at, removed, inserted);
      ASSERT_EQ(range.position, bytesBefore);
      ASSERT_EQ(range.length, bytesRemoved);
      model.erase(model.begin() + at, model.begin() + at + removed);
      const std::vector<int> added = widthsOf(inserted);
      model.insert(model.begin() + at, added.begin(), added.end());
      expectSameOffsets(widths, model);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// A document costs its widths by blocks, not a node per code point: as few blocks for
// two-byte code points as for one-byte ones, and typing keeps them about as full.
TEST(CodePointWidths, TakeABlockForManyCodePoints) {
  std::string accents;
  for (int i = 0; i < 10'000; ++i)
    accents += "\xC3\xA9";
  CodePointWidths widths(accents);
  EXPECT_EQ(widths.blocks(), CodePointWidths::ascii(10'000).blocks());
  EXPECT_LE(widths.blocks(), 10'000u / 40);
  CodePointWidths typed("");
  for (int i = 0; i < 10'000; ++i)
    typed.replace(i, 0, "\xC3\xA9");
  expectSameOffsets(typed, std::vector<int>(10'000, 2));
  EXPECT_LE(typed.blocks(), 10'000u / 40);
}

TEST(CodePointWidths, AnAsciiDocumentBecomesMixed) {
  CodePointWidths widths = CodePointWidths::ascii(5);
  widths.replace(2, 1, "\xE2\x82\xAC\xC3\xA9");
  expectSameOffsets(widths, {1, 1, 3, 2, 1, 1});
  widths.replace(0, 6, "");
  expectSameOffsets(widths, {});
}

}  // namespace
}  // namespace ropebench::replay
