// Every call of the rope against a std::string model: random sequences of insert, erase,
// slice, substring, byteAt, both chunk ranges, split and concat, on ropes handed over (so
// that the finger keeps open gaps between the reads) and on copies kept as versions, which
// are checked at the end to be as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "random_letters.h"
#include "rope/rope.h"
#include "rope/text_counts.h"
#include "rope/validate.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::invariantFault;

std::string_view clampedPart(const std::string& model, std::int64_t from, std::int64_t to) {
  const auto n = std::int64_t(model.size());
  from = std::clamp<std::int64_t>(from, 0, n);
  to = std::clamp<std::int64_t>(to, from, n);
  return std::string_view(model).substr(std::size_t(from), std::size_t(to - from));
}

TEST(RangesModel, RandomSequencesOfEveryCallMatchTheModel) {
  static const std::string letters = test_support::randomLetters(1 << 14, 3, 16);
  for (unsigned seed = 0; seed < 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    auto below = [&](std::uint32_t bound) { return std::int32_t(random() % bound); };
    Rope rope = emptyRope();
    std::string model;
    std::vector<std::pair<Rope, std::string>> versions;
    std::int32_t cursor = 0;
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      const auto n = std::int32_t(model.size());
      // Positions cluster at a cursor, as an editor's do, so that the finger's gap stays open
      // between the reads; now and then anywhere, or past an end.
      const std::int32_t near = std::clamp(cursor + below(9) - 4, -2, n + 2);
      const std::int32_t at = below(4) == 0 ? below(std::uint32_t(n) + 5) - 2 : near;
      const std::int32_t span = below(3) == 0 ? below(3000) : below(40);
      const int op = below(100);
      if (below(10) == 0) versions.emplace_back(rope, model);
      if (op < 30) {
        const std::int32_t length = below(5) == 0 ? below(1500) : 1 + below(8);
        const std::string_view text = std::string_view(letters).substr(
            std::size_t(below(std::uint32_t(letters.size()) - std::uint32_t(length))),
            std::size_t(length));
        insertInto(rope, at, text);
        const std::size_t where = std::size_t(std::clamp(at, 0, n));
        model.insert(where, text);
        cursor = std::int32_t(where) + length;
      } else if (op < 45) {
        eraseFrom(rope, at, span);
        const std::string_view gone = clampedPart(model, at, std::int64_t(at) + span);
        model.erase(std::size_t(gone.data() - model.data()), gone.size());
        cursor = std::clamp(at, 0, std::int32_t(model.size()));
      } else if (op < 55) {
        ASSERT_EQ(substring(rope, at, at + span), clampedPart(model, at, at + span));
      } else if (op < 62) {
        std::string read;
        for (std::string_view piece : chunks(rope, at, at + span))
          read += piece;
        ASSERT_EQ(read, clampedPart(model, at, at + span));
      } else if (op < 69) {
        std::string read;
        for (std::string_view piece : reverseChunks(rope, at, at + span))
          read.insert(0, piece);
        ASSERT_EQ(read, clampedPart(model, at, at + span));
      } else if (op < 76) {
        if (n > 0) {
          const std::int32_t i = std::clamp(at, 0, n - 1);
          ASSERT_EQ(byteAt(rope, i), model[std::size_t(i)]);
        }
        // The line counts remember summaries of nodes that split and concat then take
        // apart or extend in place: they must not be read stale afterwards.
        ASSERT_EQ(lineCount(rope), 1 + std::count(model.begin(), model.end(), '\n'));
      } else if (op < 84) {
        // A slice kept as a version of its own, and checked at once.
        Rope part = slice(rope, at, at + span);
        const std::string expected(clampedPart(model, at, at + span));
        ASSERT_EQ(documentOf(part), expected);
        versions.emplace_back(std::move(part), expected);
      } else if (op < 92) {
        // Split, and put the halves back together in the other order now and then.
        auto [front, back] = split(std::move(rope), at);
        const std::size_t cut = std::size_t(std::clamp(at, 0, n));
        ASSERT_EQ(documentOf(front), model.substr(0, cut));
        ASSERT_EQ(documentOf(back), model.substr(cut));
        if (below(3) == 0) {
          rope = concat(std::move(back), std::move(front));
          model = model.substr(cut) + model.substr(0, cut);
        } else {
          rope = concat(std::move(front), std::move(back));
        }
      } else {
        // Concat with a kept version, which must stay as it was.
        if (versions.empty() || model.size() > 200000) continue;
        const auto& [other, text] = versions[std::size_t(below(std::uint32_t(versions.size())))];
        const bool before = below(2) == 0;
        rope = before ? concat(other, std::move(rope)) : concat(std::move(rope), other);
        model = before ? text + model : model + text;
      }
      if (step % 50 == 0) {
        ASSERT_EQ(documentOf(rope), model);
        ASSERT_EQ(rope.length(), std::int32_t(model.size()));
        ASSERT_EQ(treeFault(rope, TreeChecks::All), "");  // the depth bound included
      }
    }
    ASSERT_EQ(documentOf(rope), model);
    for (const auto& [version, text] : versions) {
      ASSERT_EQ(documentOf(version), text);
      ASSERT_EQ(invariantFault(version), "");
    }
  }
}

}  // namespace
}  // namespace ropebench
