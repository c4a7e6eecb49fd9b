// Depth under erase: the balancing rules never check a depth, so these runs check that
// erases keep the rope about as shallow as inserts alone would build the same text. A
// storm of typing and deleting at one spot, then erases eating a large document from its
// front and from its back; after each, the deepest leaf must lie within kSlack levels of
// the deepest leaf of a rope built by inserts alone that holds the same text. Parts
// appended to the end over and over stay within the depth guard's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>

#include "rope/internal/depth_guard.h"
#include "rope/rope.h"
#include "shape.h"
#include "traces/history.h"

namespace ropebench {
namespace {

using test_support::census;
using test_support::documentOf;

// Levels an erased rope may lie deeper than one built by inserts alone.
constexpr int kSlack = 2;

class Texts {
 public:
  explicit Texts(unsigned seed) : random_(seed) {}
  std::string_view make(std::size_t length) {
    std::string t(length, ' ');
    for (char& c : t)
      c = char('a' + random_() % 26);
    kept_.push_back(std::move(t));
    return kept_.back();
  }
  std::uint32_t below(std::uint32_t bound) { return std::uint32_t(random_() % bound); }
  std::string_view keep(std::string text) {
    kept_.push_back(std::move(text));
    return kept_.back();
  }

 private:
  std::mt19937 random_;
  std::deque<std::string> kept_;  // texts outlive the ropes that borrow them
};

// The way a document is typed: bursts of one to a few bytes at a moving cursor, as the
// recorded histories are.
Rope typed(std::string_view text, Texts& texts) {
  Rope rope;
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t burst = std::min<std::size_t>(1 + texts.below(4), text.size() - done);
    insertInto(rope, std::int32_t(done), text.substr(done, burst));
    done += burst;
  }
  return rope;
}

int deepest(const Rope& rope) {
  return census(rope).deepest;
}

TEST(EraseDepth, AStormAtOneSpotKeepsTheDepthOfTheTypedDocument) {
  Texts texts(7);
  const std::string_view base = texts.make(10 * 1024);
  Rope rope = typed(base, texts);
  const int typedDepth = deepest(rope);
  const std::int32_t spot = 5000;
  std::int64_t stormBytes = 0;
  int deepestDuring = 0;
  while (stormBytes < 1'000'000) {
    // Type a burst of up to 3,000 bytes in keystrokes, then take it back out in backspaces
    // and forward deletes of a few bytes each.
    const std::int32_t burst = std::int32_t(1 + texts.below(3000));
    for (std::int32_t typedSoFar = 0; typedSoFar < burst;) {
      const std::int32_t key =
          std::min<std::int32_t>(1 + std::int32_t(texts.below(3)), burst - typedSoFar);
      insertInto(rope, spot + typedSoFar, texts.make(std::size_t(key)));
      typedSoFar += key;
    }
    deepestDuring = std::max(deepestDuring, deepest(rope));
    for (std::int32_t left = burst; left > 0;) {
      const std::int32_t key = std::min<std::int32_t>(1 + std::int32_t(texts.below(8)), left);
      if (texts.below(2) == 0) {
        eraseFrom(rope, spot + left - key, key);  // backspace at the end of what is left
      } else {
        eraseFrom(rope, spot, key);  // forward delete at the spot
      }
      left -= key;
    }
    stormBytes += burst;
  }
  ASSERT_EQ(documentOf(rope), base);
  std::printf("typed document: depth %d; after the storm: %d; deepest during it: %d\n", typedDepth,
              deepest(rope), deepestDuring);
  EXPECT_LE(deepest(rope), typedDepth + kSlack);
}

TEST(EraseDepth, ErasesFromEitherEndKeepTheDepthOfTheSameTextTyped) {
  Texts texts(11);
  const std::string_view base = texts.make(400 * 1024);
  for (const bool fromFront : {true, false}) {
    SCOPED_TRACE(fromFront ? "from the front" : "from the back");
    Rope rope = typed(base, texts);
    std::string document(base);
    int worst = 0;
    while (document.size() > 4096) {
      const auto n = std::int32_t(document.size());
      const std::int32_t cut = std::min<std::int32_t>(n - 4096, 1 + std::int32_t(texts.below(700)));
      if (fromFront) {
        eraseFrom(rope, 0, cut);
        document.erase(0, std::size_t(cut));
      } else {
        eraseFrom(rope, n - cut, cut);
        document.resize(document.size() - std::size_t(cut));
      }
      // Compared at a few sizes on the way down: a rope of the remaining text, typed.
      if (texts.below(40) == 0 || document.size() <= 4096) {
        const int erased = deepest(rope);
        const int typedDepth = deepest(typed(texts.keep(document), texts));
        worst = std::max(worst, erased - typedDepth);
        ASSERT_LE(erased, typedDepth + kSlack) << "at " << document.size() << " bytes";
      }
    }
    ASSERT_EQ(documentOf(rope), document);
    std::printf("%s: erased ropes lie at most %d levels deeper than typed ones\n",
                fromFront ? "front" : "back", worst);
  }
}

// Appending to the end over and over makes the rules grow the rope at the root each
// time, and the erases of every new part are absorbed below it: without the depth guard
// the old part would sink a level or more with every part appended.
TEST(EraseDepth, AppendingEditedPartsOverAndOverStaysWithinTheGuard) {
  Texts texts(23);
  Rope rope;
  std::string document;
  int deepest = 0;
  for (int part = 0; part < 150; ++part) {
    // A part of about 3 KiB typed at the end, with backspaces and a few deleted words.
    for (int keys = 0; keys < 1500; ++keys) {
      const auto n = std::int32_t(document.size());
      if (texts.below(4) == 0 && n > 0) {
        const std::int32_t cut = std::min<std::int32_t>(n, 1 + std::int32_t(texts.below(6)));
        eraseFrom(rope, n - cut, cut);
        document.resize(std::size_t(n - cut));
      } else {
        const std::string_view key = texts.make(1 + texts.below(3));
        insertInto(rope, n, key);
        document += key;
      }
    }
    deepest = std::max(deepest, census(rope).deepest);
    ASSERT_LE(census(rope).deepest, depthBound(std::int32_t(document.size())))
        << "after part " << part;
  }
  ASSERT_EQ(documentOf(rope), document);
  std::printf("%zu bytes in 150 appended parts: deepest leaf %d, guard %d\n", document.size(),
              deepest, depthBound(std::int32_t(document.size())));
}

// The case that showed the need for the guard: automerge's whole history appended to the
// end of the document again and again. Without the guard the first leaf sank about three
// levels with every copy (66 levels after 20 copies, for a bound of 50 at 2 MB); with it,
// the rope stays within a few levels of the bound, which it checks only after an erase
// that changes the shape.
TEST(EraseDepth, AutomergesHistoryAppendedTwentyTimesStaysWithinTheGuard) {
  const History& history = histories::automerge;
  Rope rope;
  std::int32_t length = 0;
  int worst = -1000;
  for (int copy = 0; copy < 20; ++copy) {
    const std::int32_t base = length;
    for (std::size_t i = 0; i < history.size(); ++i) {
      const Patch p = history.patch(i);
      if (p.deleted > 0) {
        eraseFrom(rope, base + p.position, p.deleted);
        length -= p.deleted;
      }
      if (!p.text.empty()) {
        insertInto(rope, base + p.position, p.text);
        length += std::int32_t(p.text.size());
      }
    }
    // Checked after the copy's last patch: inserts since the last erase that changed the
    // shape may have carried the rope a few levels past the bound.
    worst = std::max(worst, census(rope).deepest - depthBound(length));
    ASSERT_LE(census(rope).deepest, depthBound(length) + 8) << "after copy " << copy + 1;
  }
  std::printf("20 copies of automerge: deepest leaf at most %d levels past the guard's bound\n",
              worst);
  if (history.endLength >= 0) {
    EXPECT_EQ(length, 20 * history.endLength);
  }
  EXPECT_EQ(std::int64_t(documentOf(rope).size()), length);
}

}  // namespace
}  // namespace ropebench
