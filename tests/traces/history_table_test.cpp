// The compiled-in whole histories, checked without the rope: replayed into a string they
// give the document their endContent digest names, and on the reference data their counts
// are those of the files.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sha256.h"
#include "traces/history.h"
#include "traces/history_block.h"
#include "traces/reference_data.h"
#include "traces/trace.h"

namespace ropebench {
namespace {

struct Expected {
  const History* history;
  const Trace* trace;  // the insert-only table of the same file
  std::size_t patches;
  std::size_t deletingPatches;
  std::size_t deletedBytes;
  std::size_t insertedBytes;
  std::int64_t endLength;
  std::string_view endSha256;
};

const Expected kHistories[] = {
    {&histories::svelte, &traces::svelte, 19'749, 3'227, 75'533, 93'984, 18'451,
     "d8bb93b7cf87b4c3a0394fddc028284a093d90d5794a213d1ccb0794eb4ede8f"},
    {&histories::rust23, &traces::rust23, 40'173, 7'148, 457'313, 522'531, 65'218,
     "2cde7bd1dedbcd198e3f5a66a4135f120571a4349d48d057009f311622a0894c"},
    {&histories::tesk23, &traces::tesk23, 137'993, 12'021, 155'720, 212'489, 56'769,
     "fd42bef4fbb237f8cd748d2c1c628c51b489ea9b98992e6eb815d04a090a70ba"},
    {&histories::automerge, &traces::automerge, 259'778, 77'463, 77'463, 182'315, 104'852,
     "a489e9022976c14e46627aea174d07797edcb3fd17df42605956d4cf01bf9039"},
};

void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.history->name;
}

class HistoryTable : public testing::TestWithParam<Expected> {
 protected:
  const History& history() const { return *GetParam().history; }
};

// Every patch applied to a std::string, each one inside the document as it then stands.
TEST_P(HistoryTable, ReplaysToItsEndContent) {
  const History& h = history();
  ASSERT_GE(h.endLength, 0) << "the generator emits a history without endContent as -1";
  std::string document(h.startContent);
  for (std::size_t i = 0; i < h.size(); ++i) {
    const Patch p = h.patch(i);
    ASSERT_GE(p.position, 0) << "patch " << i;
    ASSERT_LE(std::size_t(p.position) + std::size_t(p.deleted), document.size()) << "patch " << i;
    document.replace(std::size_t(p.position), std::size_t(p.deleted), p.text);
  }
  EXPECT_EQ(std::int64_t(document.size()), h.endLength);
  EXPECT_EQ(test_support::sha256Hex(document), h.endSha256);
}

// The history holds the same patches as the insert-only table, in the same order: the
// positions agree, and the texts agree where the table does not quote them.
TEST_P(HistoryTable, HoldsThePatchesOfTheInsertOnlyTable) {
  const History& h = history();
  const Trace& trace = *GetParam().trace;
  ASSERT_EQ(h.size(), trace.size());
  EXPECT_EQ(h.name, trace.name);
  for (std::size_t i = 0; i < h.size(); ++i) {
    const Patch p = h.patch(i);
    const EditRecord r = trace.record(i);
    ASSERT_EQ(p.position, r.position) << "patch " << i;
    if (&trace == &traces::svelte) {
      ASSERT_EQ(p.text, r.text) << "patch " << i;
    }
    ASSERT_LE(std::uint64_t{h.patches[i].textOffset} + h.patches[i].textLength,
              traces::historyBlockSize)
        << "patch " << i;
  }
}

TEST_P(HistoryTable, MatchesTheReferenceFile) {
  const Expected& e = GetParam();
  if (!traces::isReferenceData(*e.trace)) {
    GTEST_SKIP() << e.history->name << ".json.gz is not the reference file";
  }
  const History& h = history();
  std::size_t deleting = 0, deleted = 0, inserted = 0;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const Patch p = h.patch(i);
    deleting += p.deleted > 0;
    deleted += std::size_t(p.deleted);
    inserted += p.text.size();
  }
  EXPECT_EQ(h.size(), e.patches);
  EXPECT_EQ(deleting, e.deletingPatches);
  EXPECT_EQ(deleted, e.deletedBytes);
  EXPECT_EQ(inserted, e.insertedBytes);
  EXPECT_EQ(h.startContent, "");
  EXPECT_EQ(h.endLength, e.endLength);
  EXPECT_EQ(h.endSha256, e.endSha256);
}

std::string historyName(const testing::TestParamInfo<Expected>& info) {
  return std::string(info.param.history->name);
}
INSTANTIATE_TEST_SUITE_P(Catalogue, HistoryTable, testing::ValuesIn(kHistories), historyName);

TEST(HistoryCatalogue, ListsTheHistoriesInRunOrder) {
  const auto histories = historyCatalogue();
  ASSERT_EQ(histories.size(), std::size(kHistories));
  for (std::size_t i = 0; i < histories.size(); ++i)
    EXPECT_EQ(histories[i], kHistories[i].history);
}

}  // namespace
}  // namespace ropebench
