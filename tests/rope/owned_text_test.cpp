// The owning insert: the rope keeps a copy of every text it is given, so a text that dies
// (or is overwritten) as soon as insert returns leaves every version exact, and what the
// rope took for its texts goes back once every version is gone. Every text here comes
// from one scratch buffer, overwritten before the next insert and freed at the end: a
// leaf that kept a reference to it would read the wrong bytes, and under AddressSanitizer
// freed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "live_counts.h"
#include "memory/memory.h"
#include "rope/rope.h"
#include "shape.h"
#include "traces/history.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::Live;
using test_support::live;

// Inserts a copy of `text` made in `scratch`, which is then overwritten: the text the
// caller gave is gone once insert returns.
Rope insertFromScratch(Rope rope, std::int32_t position, std::string_view text,
                       std::string& scratch) {
  scratch.assign(text);
  Rope result = insert(std::move(rope), position, scratch);
  std::fill(scratch.begin(), scratch.end(), '#');
  return result;
}

// The history's documents by a std::string, deletion first, positions clamped.
void applyToModel(std::string& document, const Patch& patch) {
  const std::size_t size = document.size();
  const std::size_t at =
      std::size_t(std::clamp<std::int64_t>(patch.position, 0, std::int64_t(size)));
  if (patch.deleted > 0) document.erase(at, std::size_t(patch.deleted));
  document.insert(std::min(at, document.size()), patch.text);
}

struct HistoryCase {
  const History* history;
  std::size_t patches;  // the first this many; the long histories are cut short for CI
};

class OwnedTextHistory : public testing::TestWithParam<HistoryCase> {};

// Every version kept, as an undo history keeps them; sampled versions are checked only
// after all are built, so that a later edit that wrote into a shared leaf would show.
TEST_P(OwnedTextHistory, KeptVersionsStayExactAndGiveBackEverything) {
  const auto [history, wanted] = GetParam();
  const std::size_t patches = std::min(wanted, history->size());
  const Live atStart = live();
  {
    std::string scratch;
    std::vector<Rope> versions{emptyRope()};
    versions.reserve(patches + 2);
    std::string document(history->startContent);
    if (!document.empty()) versions.push_back(insertFromScratch(emptyRope(), 0, document, scratch));
    std::vector<std::pair<std::size_t, std::string>> samples;
    for (std::size_t i = 0; i < patches; ++i) {
      const Patch patch = history->patch(i);
      Rope next = patch.deleted != 0 ? erase(versions.back(), patch.position, patch.deleted)
                                     : versions.back();
      if (!patch.text.empty()) {
        next = insertFromScratch(std::move(next), patch.position, patch.text, scratch);
      }
      versions.push_back(std::move(next));
      applyToModel(document, patch);
      if (i % 1999 == 0 || i + 1 == patches) samples.emplace_back(versions.size() - 1, document);
    }
    scratch = std::string();  // freed: no version may still read it
    for (const auto& [index, expected] : samples)
      ASSERT_EQ(documentOf(versions[index]), expected) << "version " << index;
    ASSERT_EQ(test_support::invariantFault(versions.back()), "");
  }
  EXPECT_EQ(live(), atStart) << "the versions left text or nodes behind";
}

// Handed over from patch to patch: the finger writes the copies into its own buffers.
TEST_P(OwnedTextHistory, HandedOverReplayHoldsItsOwnCopies) {
  const auto [history, wanted] = GetParam();
  const std::size_t patches = std::min(wanted, history->size());
  const Live atStart = live();
  {
    std::string scratch;
    std::string document(history->startContent);
    Rope rope = insertFromScratch(emptyRope(), 0, document, scratch);
    for (std::size_t i = 0; i < patches; ++i) {
      const Patch patch = history->patch(i);
      if (patch.deleted != 0) rope = erase(std::move(rope), patch.position, patch.deleted);
      if (!patch.text.empty()) {
        rope = insertFromScratch(std::move(rope), patch.position, patch.text, scratch);
      }
      applyToModel(document, patch);
    }
    scratch = std::string();
    ASSERT_EQ(documentOf(rope), document);
  }
  EXPECT_EQ(live(), atStart);
}

INSTANTIATE_TEST_SUITE_P(WholeHistories, OwnedTextHistory,
                         testing::Values(HistoryCase{&histories::svelte, SIZE_MAX},
                                         HistoryCase{&histories::rust23, SIZE_MAX},
                                         HistoryCase{&histories::tesk23, 30000},
                                         HistoryCase{&histories::automerge, 30000}),
                         [](const testing::TestParamInfo<HistoryCase>& info) {
                           return std::string(info.param.history->name);
                         });

// The cases where a leaf's text is the inserted text alone, which a borrowing insert
// would reference: over the empty rope, rows 2, 4 and 8 beside long leaves, a text longer
// than a leaf, and the finger's leaf emptied by an erase and filled again.
TEST(OwnedText, ATextThatIsALeafOnItsOwnIsCopied) {
  struct Case {
    const char* name;
    std::string before;
    std::int32_t position;
    std::int32_t length;
  };
  const Case cases[] = {
      {"into the empty rope", "", 0, 5},
      {"longer than a leaf", "", 0, 3000},
      {"row 2, in front of a full leaf", std::string(1000, 'a'), 0, 100},
      {"row 4, behind a full leaf", std::string(1000, 'a'), 1000, 100},
      {"row 8, inside a full leaf", std::string(1000, 'a'), 500, 1000},
  };
  const Live atStart = live();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string scratch;
    const std::string text(std::size_t(c.length), 'x');
    Rope before = insertFromScratch(emptyRope(), 0, c.before, scratch);
    Rope kept = insertFromScratch(before, c.position, text, scratch);
    Rope handed = insertFromScratch(std::move(before), c.position, text, scratch);
    scratch = std::string();
    std::string expected = c.before;
    expected.insert(std::size_t(c.position), text);
    EXPECT_EQ(documentOf(kept), expected);
    EXPECT_EQ(documentOf(handed), expected);
  }
  {
    std::string scratch;
    Rope rope = insertFromScratch(emptyRope(), 0, "abcdef", scratch);
    rope = insertFromScratch(std::move(rope), 6, "g", scratch);  // a finger on the leaf
    rope = erase(std::move(rope), 0, 7);
    rope = insertFromScratch(std::move(rope), 0, "xyz", scratch);
    scratch = std::string();
    EXPECT_EQ(documentOf(rope), "xyz");
  }
  EXPECT_EQ(live(), atStart);
}

}  // namespace
}  // namespace ropebench
