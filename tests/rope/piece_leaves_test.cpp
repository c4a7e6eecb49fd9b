// Leaves of pieces: a kept version's edited leaf names the old bytes instead of copying
// them. Every reader must see such a leaf's text in order, every version must stay exact
// while later ones name its bytes and type behind them into shared chunks, and everything
// goes back once the last version does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "live_counts.h"
#include "random_letters.h"
#include "rope/internal/piece_text.h"
#include "rope/node_view.h"
#include "rope/rope.h"
#include "rope/text_counts.h"
#include "rope/validate.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::Live;
using test_support::live;

struct LeafKinds {
  int pieceLeaves = 0, mostPieces = 0;
};
LeafKinds leafKinds(const Rope& rope) {
  LeafKinds kinds;
  forEachLeaf(rope, [&](const Leaf& leaf, int) {
    if (!holdsPieces(&leaf)) return;
    ++kinds.pieceLeaves;
    kinds.mostPieces = std::max(kinds.mostPieces, pieceCount(&leaf));
  });
  return kinds;
}

// Every reader over the whole rope and over a range inside it.
void expectReadsAs(const Rope& rope, const std::string& model, std::int32_t from, std::int32_t to) {
  ASSERT_EQ(documentOf(rope), model);
  std::string viewed;
  for (std::string_view part : flatten(rope))
    viewed += part;
  ASSERT_EQ(viewed, model);
  const std::string range = model.substr(std::size_t(from), std::size_t(to - from));
  std::string forward, backward;
  for (std::string_view part : chunks(rope, from, to))
    forward += part;
  for (std::string_view part : reverseChunks(rope, from, to))
    backward.insert(0, part);
  ASSERT_EQ(forward, range);
  ASSERT_EQ(backward, range);
  ASSERT_EQ(substring(rope, from, to), range);
  ASSERT_EQ(documentOf(slice(rope, from, to)), range);
  for (std::int32_t at : {from, (from + to) / 2, to - 1}) {
    if (at < 0 || at >= rope.length()) continue;
    ASSERT_EQ(byteAt(rope, at), model[std::size_t(at)]);
    const auto lines = std::count(model.begin(), model.begin() + at, '\n');
    ASSERT_EQ(lineOf(rope, at), lines);
    const std::size_t lineStarts = lines == 0 ? 0 : model.rfind('\n', std::size_t(at) - 1) + 1;
    ASSERT_EQ(lineStart(rope, std::int32_t(lines)), std::int32_t(lineStarts));
  }
  ASSERT_EQ(lineCount(rope), 1 + std::count(model.begin(), model.end(), '\n'));
  auto [front, back] = split(Rope(rope), (from + to) / 2);
  ASSERT_EQ(documentOf(front) + documentOf(back), model);
}

// The tree's checks, and every reader over the whole rope and over a range drawn by below(n),
// which returns a number in [0, n).
template <class Below>
void expectSoundAndReadAs(const Rope& rope, const std::string& model, Below& below) {
  const auto length = std::uint32_t(model.size());
  const std::int32_t from = below(length + 1);
  const std::int32_t to = from + below(length - std::uint32_t(from) + 1);
  expectReadsAs(rope, model, from, to);
  ASSERT_EQ(treeFault(rope, TreeChecks::All), "");
}

// 8 KiB of letters with a break now and then, which the random histories type and paste.
const std::string& lettersAndBreaks() {
  static const std::string letters = test_support::randomLetters(1 << 13, 11, 19);
  return letters;
}

// An undo history at random: each edit is made to a copy of the newest version, now and
// then of an older one, and every version is kept. Typing runs at a cursor, with a
// longer paste or a cut now and then, over leaves long enough to be kept as pieces.
TEST(PieceLeaves, EveryKeptVersionReadsAsItsModel) {
  const std::string& letters = lettersAndBreaks();
  const Live atStart = live();
  for (unsigned seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    auto below = [&](std::uint32_t bound) { return std::int32_t(random() % bound); };
    std::vector<std::pair<Rope, std::string>> versions;
    versions.emplace_back(insert(emptyRope(), 0, letters.substr(0, 3000)), letters.substr(0, 3000));
    std::int32_t cursor = 1500;
    int mostPieces = 0, pieceLeaves = 0;
    for (int step = 0; step < 2500; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      const std::size_t base =
          below(8) == 0 ? std::size_t(below(std::uint32_t(versions.size()))) : versions.size() - 1;
      std::string model = versions[base].second;
      const auto n = std::int32_t(model.size());
      if (below(12) == 0) cursor = below(std::uint32_t(n) + 1);
      cursor = std::clamp(cursor, 0, n);
      Rope next;
      const int op = below(100);
      if (op < 75) {  // typing, a paste, or a long text borrowed from the table
        const std::int32_t length = op < 65 ? 1 : op < 72 ? 2 + below(100) : 65 + below(400);
        const std::string_view text = std::string_view(letters).substr(
            std::size_t(below(std::uint32_t(letters.size() - std::size_t(length)))),
            std::size_t(length));
        next = op < 72 ? insert(versions[base].first, cursor, std::string(text))
                       : insertBorrowed(versions[base].first, cursor, text);
        model.insert(std::size_t(cursor), text);
        cursor += length;
      } else {  // a backspace, a forward delete or a cut
        const std::int32_t count = op < 95 ? 1 : 1 + below(300);
        const std::int32_t from = op < 88 ? cursor - count : cursor;
        const std::int32_t start = std::clamp(from, 0, n);
        const std::int32_t end = std::clamp(from + count, start, n);
        next = erase(versions[base].first, from, count);
        model.erase(std::size_t(start), std::size_t(end - start));
        cursor = start;
      }
      const LeafKinds kinds = leafKinds(next);
      mostPieces = std::max(mostPieces, kinds.mostPieces);
      pieceLeaves += kinds.pieceLeaves > 0;
      if (step % 25 == 0) {
        ASSERT_NO_FATAL_FAILURE(expectSoundAndReadAs(next, model, below));
      }
      versions.emplace_back(std::move(next), std::move(model));
    }
    EXPECT_GT(pieceLeaves, 2000) << "the versions' edited leaves were copied, not pieced";
    EXPECT_EQ(mostPieces, kMaxPieces) << "no leaf filled its record before being copied";
    for (std::size_t i = 0; i < versions.size(); i += 7) {
      const auto& [version, model] = versions[i];
      ASSERT_EQ(documentOf(version), model) << "version " << i << " changed after it was kept";
      ASSERT_EQ(treeFault(version, TreeChecks::All), "");
    }
  }
  EXPECT_EQ(live(), atStart) << "the pieces, their sources or the chunks outlived every version";
}

// Every public call at random over a pool of versions that share pieces: edits that keep
// the version they start from, edits in place of a version handed over (the finger gathers
// the leaf first), erases in place, splits, slices and concatenations of two versions, and
// versions dropped at random, so that sources go while pieces of them live on.
TEST(PieceLeaves, EveryCallOnVersionsThatSharePiecesMatchesItsModel) {
  const std::string& letters = lettersAndBreaks();
  const Live atStart = live();
  for (unsigned seed = 0; seed < 3; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(100 + seed);
    auto below = [&](std::uint32_t bound) { return std::int32_t(random() % bound); };
    std::vector<std::pair<Rope, std::string>> pool;
    pool.emplace_back(insert(emptyRope(), 0, letters.substr(0, 2500)), letters.substr(0, 2500));
    std::int32_t cursor = 1200;
    int pieceLeaves = 0;
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      const std::size_t i =
          below(4) == 0 ? std::size_t(below(std::uint32_t(pool.size()))) : pool.size() - 1;
      Rope rope = pool[i].first;
      std::string model = pool[i].second;
      const auto n = std::int32_t(model.size());
      if (below(10) == 0) cursor = below(std::uint32_t(n) + 1);
      cursor = std::clamp(cursor, 0, n);
      const std::int32_t length = below(3) == 0 ? 1 + below(200) : 1;
      const std::string text = letters.substr(std::size_t(below(2000)), std::size_t(length));
      const int op = below(100);
      if (op < 45) {  // typing over a kept version
        rope = insert(rope, cursor, text);
        model.insert(std::size_t(cursor), text);
        cursor += length;
      } else if (op < 60) {  // typing in place, the version handed over half the time
        if (below(2) == 0) pool[i] = {};
        insertInto(rope, cursor, text);
        model.insert(std::size_t(cursor), text);
        cursor += length;
      } else if (op < 80) {  // a backspace or a cut, kept or in place
        const std::int32_t from = std::max(0, cursor - length);
        const std::int32_t count = std::min(length, n - from);
        if (op < 70) {
          rope = erase(rope, from, length);
        } else {
          if (below(2) == 0) pool[i] = {};
          eraseFrom(rope, from, length);
        }
        model.erase(std::size_t(from), std::size_t(count));
        cursor = from;
      } else if (op < 88) {  // a split, one half kept
        const std::int32_t at = below(std::uint32_t(n) + 1);
        auto [front, back] = split(rope, at);
        if (below(2) == 0) {
          rope = std::move(front);
          model.resize(std::size_t(at));
        } else {
          rope = std::move(back);
          model.erase(0, std::size_t(at));
        }
      } else if (op < 94) {  // a slice
        const std::int32_t from = below(std::uint32_t(n) + 1);
        const std::int32_t to = from + below(std::uint32_t(n - from) + 1);
        rope = slice(rope, from, to);
        model = model.substr(std::size_t(from), std::size_t(to - from));
      } else {  // two versions joined, when the sum stays small
        const std::size_t j = std::size_t(below(std::uint32_t(pool.size())));
        if (model.size() + pool[j].second.size() > 20000) continue;
        rope = concat(rope, pool[j].first);
        model += pool[j].second;
      }
      pieceLeaves += leafKinds(rope).pieceLeaves > 0;
      if (step % 20 == 0) {
        ASSERT_NO_FATAL_FAILURE(expectSoundAndReadAs(rope, model, below));
      }
      if (model.size() < 200) continue;  // too short to keep: the next step starts elsewhere
      pool.emplace_back(std::move(rope), std::move(model));
      if (pool.size() > 60) pool.erase(pool.begin() + below(50));  // older versions go
    }
    EXPECT_GT(pieceLeaves, 600) << "few versions held leaves of pieces";
    for (const auto& [version, model] : pool) {
      ASSERT_EQ(documentOf(version), model);
      ASSERT_EQ(treeFault(version, TreeChecks::All), "");
    }
  }
  EXPECT_EQ(live(), atStart) << "the pieces, their sources or the chunks outlived every version";
}

// A run of typing over kept versions adds no piece per keystroke: the bytes go behind the
// last ones in a shared chunk, and a version costs one small record besides its path. The
// first edit meets a way nobody else holds yet, as an edit whose old version goes does, and
// copies its leaf; from the second on, the older versions hold the leaf's sibling.
TEST(PieceLeaves, TypingIntoKeptVersionsSharesOneChunkPerRun) {
  std::vector<Rope> versions{test_support::parseRope("B(800,L(800),L(800))")};
  const std::string start = documentOf(versions.front());
  const Live before = live();
  std::string model = start;
  for (int i = 0; i < 128; ++i) {
    versions.push_back(insert(versions.back(), 400 + i, std::string(1, char('A' + i % 26))));
    model.insert(std::size_t(400 + i), 1, char('A' + i % 26));
  }
  const Live after = live();
  // Each version: its Branch, its leaf node and the leaf's buffer, a copy for the first and
  // a record of pieces for the rest. Two chunks of 64 bytes hold the other 127 keystrokes.
  EXPECT_EQ(after.buffers - before.buffers, 128u + 2u);
  EXPECT_EQ(after.nodes - before.nodes, 2 * 128u + 2u);
  EXPECT_EQ(leafKinds(versions.back()).mostPieces, 4) << "front, two chunks' runs, back";
  EXPECT_EQ(leafKinds(versions[1]).pieceLeaves, 0) << "the first edit copies";
  EXPECT_EQ(documentOf(versions.back()), model);
  EXPECT_EQ(documentOf(versions[1]), start.substr(0, 400) + "A" + start.substr(400));
  EXPECT_EQ(documentOf(versions.front()), start);
}

// An edit whose old version goes when it returns (as when a caller keeps one version and
// replaces it by each edit) copies the edited leaf: pieces would keep the old leaf alive for
// nothing. Inserts and erases alike, at the same spot and after a jump.
TEST(PieceLeaves, AnEditWhoseOldVersionGoesCopiesItsLeaf) {
  const Live atStart = live();
  {
    Rope rope = test_support::parseRope("B(800,L(800),L(800))");
    std::string model = documentOf(rope);
    for (int i = 0; i < 200; ++i) {
      const std::int32_t at = i % 50 == 49 ? 1200 : 400 + i % 50;
      Rope next = i % 4 == 3 ? erase(rope, at, 1) : insert(rope, at, "x");
      if (i % 4 == 3) {
        model.erase(std::size_t(at), 1);
      } else {
        model.insert(std::size_t(at), "x");
      }
      rope = std::move(next);
      ASSERT_EQ(leafKinds(rope).pieceLeaves, 0) << "edit " << i;
    }
    EXPECT_EQ(documentOf(rope), model);
    EXPECT_EQ(live().nodes - atStart.nodes, 3u) << "the rope's Branch and two leaves";
  }
  EXPECT_EQ(live(), atStart);
}

// A leaf can hold one long inserted text, far longer than a piece's 16-bit offsets reach.
// A kept version's erase that leaves a short rest of such a leaf must copy that rest, not
// name bytes deep in the long leaf; a rest of a short leaf is still named. Each version is
// checked after the later ones are made.
TEST(PieceLeaves, ACutOfALongLeafKeepsTheBytesItLeaves) {
  const Live atStart = live();
  {
    const std::string letters = test_support::randomLetters(100'000, 3, 7);
    struct Cut {
      std::int32_t length, from, count;
      bool named;
    };
    const Cut cuts[] = {
        {100'000, 200, 99'700, false},  // the rest ends past 65,535 bytes into the leaf
        {70'000, 200, 69'500, false},
        {40'000, 300, 39'500, false},  // past 32,767
        {1'000, 200, 500, true},
    };
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(testing::Message() << cut.length << " bytes, cut " << cut.count);
      const std::string text = letters.substr(0, std::size_t(cut.length));
      // The leaf between two long ones, which a short rest does not merge with, held by two
      // versions.
      const std::string front = letters.substr(0, 2000), back = letters.substr(50'000, 2000);
      const Rope base =
          insert(insert(insert(emptyRope(), 0, front), 2000, text), 2000 + cut.length, back);
      const Rope edited = insert(base, 0, "<");
      const std::string model = "<" + front + text + back;
      const std::int32_t at = 2001 + cut.from;
      const Rope cutVersion = erase(edited, at, cut.count);
      const Rope typed = insert(cutVersion, at, "x");
      std::string cutModel = model;
      cutModel.erase(std::size_t(at), std::size_t(cut.count));
      std::string typedModel = cutModel;
      typedModel.insert(std::size_t(at), "x");
      EXPECT_EQ(leafKinds(cutVersion).pieceLeaves > 0, cut.named);
      EXPECT_EQ(documentOf(edited), model);
      EXPECT_EQ(documentOf(cutVersion), cutModel);
      EXPECT_EQ(documentOf(typed), typedModel);
      EXPECT_EQ(treeFault(cutVersion, TreeChecks::All), "");
      EXPECT_EQ(treeFault(typed, TreeChecks::All), "");
    }
  }
  EXPECT_EQ(live(), atStart);
}

// A version handed over after the others are gone is edited in place: the finger first
// gathers the leaf's pieces into a buffer of its own, and the leaves the pieces named go.
TEST(PieceLeaves, TheFingerGathersALeafOfPiecesBeforeWritingIt) {
  const Live atStart = live();
  {
    Rope oldest = test_support::parseRope("B(900,L(900),L(900))");
    const std::string start = documentOf(oldest);
    Rope older = insert(oldest, 450, "xy");  // copied: nobody else holds the way yet
    Rope rope = insert(older, 452, "z");     // the older versions hold the leaf's sibling
    ASSERT_EQ(leafKinds(rope).pieceLeaves, 1);
    oldest = emptyRope();
    older = emptyRope();  // its leaf lives on as the pieces' source
    for (int i = 0; i < 10; ++i)
      insertInto(rope, 453 + i, "b");
    EXPECT_EQ(leafKinds(rope).pieceLeaves, 0);
    EXPECT_EQ(documentOf(rope),
              start.substr(0, 450) + "xyz" + std::string(10, 'b') + start.substr(450));
    EXPECT_EQ(live().nodes - atStart.nodes, 3u) << "only the rope's Branch and leaves are left";
  }
  EXPECT_EQ(live(), atStart);
}

}  // namespace
}  // namespace ropebench
