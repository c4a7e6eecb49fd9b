/*
 * Checks replayHistory in two ways: on small hand-made histories whose end documents are written
 * out, and on each history of the catalogue, whose end document is compared by length and SHA-256.
 * The hand-made ones keep their inserted texts in one byte block, and each patch refers to its
 * text by offset and length.
 */
#include "driver/history_replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sha256.h"
#include "shape.h"
#include "traces/history.h"

namespace ropebench {
namespace {

using test_support::documentOf;

// A history over a byte block of its own.
struct FixtureHistory {
  std::string bytes;
  std::vector<PackedPatch> patches;
  std::string start;

  FixtureHistory(std::string startContent,
                 std::initializer_list<std::tuple<std::int32_t, std::int32_t, std::string>> list)
      : start(std::move(startContent)) {
    for (const auto& [position, deleted, text] : list) {
      // The offset is the block's size before the text is appended: for "xy" and then "!" the
      // patches get offset 0, length 2 and offset 2, length 1.
      patches.push_back(
          {position, deleted, std::uint32_t(bytes.size()), std::uint32_t(text.size())});
      bytes += text;
    }
  }
  // The result points into this object's patches and bytes, so the object must outlive it.
  History history() const {
    return {"fixture", patches.data(), patches.size(), bytes.data(), start, -1, ""};
  }
};

TEST(HistoryReplay, DeletesBeforeInsertingFromTheStartContent) {
  struct Case {
    const char* label;
    FixtureHistory fixture;
    std::string document;
  };
  // A position counts in the document as the earlier patches left it: in the front case "abc"
  // becomes "xybc", and position 3 of that lies just before the "c".
  const Case cases[] = {
      {"start content kept", {"hello", {}}, "hello"},
      {"replace inside", {"hello", {{1, 3, "ipp"}}}, "hippo"},
      // The insertion lands where the deleted bytes were, not after them.
      {"replace at the front", {"abc", {{0, 1, "xy"}, {3, 0, "!"}}}, "xyb!c"},
      {"delete only, then type", {"", {{0, 0, "abcd"}, {1, 2, ""}, {1, 0, "-"}}}, "a-d"},
      {"everything deleted", {"abc", {{0, 3, ""}}}, ""},
      {"empty patches", {"ab", {{1, 0, ""}, {0, 0, ""}}}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(documentOf(replayHistory(c.fixture.history())), c.document);
  }
}

class CompiledHistory : public testing::TestWithParam<const History*> {};

TEST_P(CompiledHistory, ReplaysToItsEndContent) {
  const History& history = *GetParam();
  ASSERT_GE(history.endLength, 0);
  const std::string document = documentOf(replayHistory(history));
  EXPECT_EQ(std::int64_t(document.size()), history.endLength);
  EXPECT_EQ(test_support::sha256Hex(document), history.endSha256);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CompiledHistory, testing::ValuesIn(historyCatalogue()),
                         [](const testing::TestParamInfo<const History*>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // and underscores, which therefore binds the names in the catalogue.
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace ropebench
