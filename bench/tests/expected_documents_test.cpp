#include "harness/expected_documents.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "harness/reference_documents.h"
#include "sha256.h"
#include "traces/reference_data.h"

namespace ropebench::bench {
namespace {

// "abc", then a record with empty text whose position points nowhere (it must be skipped
// unread), then "XY" inside: the documents after 0, 1 and 2 insertions.
constexpr char kFixtureBytes[] = "abcXY";
constexpr std::array<PackedRecord, 3> kFixtureRecords{{{0, 0, 3}, {99, 3, 0}, {1, 3, 2}}};
const Trace kFixture{"fixture", "fixture_gap.txt", kFixtureRecords.data(), kFixtureRecords.size(),
                     kFixtureBytes};

TEST(ExpectedDocuments, CountOnlyInsertionsOfNonEmptyTexts) {
  const std::array<std::string_view, 3> documents{"", "abc", "aXYbc"};
  for (std::size_t inserts = 0; inserts < documents.size(); ++inserts) {
    const ExpectedDocument& expected = expectedAfterInserts(kFixture, inserts);
    EXPECT_EQ(expected.length, documents[inserts].size()) << inserts;
    EXPECT_EQ(expected.sha256, test_support::sha256Hex(documents[inserts])) << inserts;
    EXPECT_EQ(expected.distrust, "") << inserts;
  }
  EXPECT_EQ(&expectedFinalDocument(kFixture), &expectedAfterInserts(kFixture, 2));
}

TEST(ExpectedDocuments, MismatchNamesWhatDiffers) {
  const ExpectedDocument& expected = expectedFinalDocument(kFixture);
  EXPECT_EQ(describeMismatch("aXYbc", expected), "");
  EXPECT_EQ(describeMismatch("aXYb", expected), "document has 4 bytes, expected 5");
  const std::string sameLength = describeMismatch("abcXY", expected);
  EXPECT_NE(sameLength.find("sha256 is " + test_support::sha256Hex("abcXY")), std::string::npos)
      << sameLength;
}

// The gap buffer vouches for every other structure, so it must reproduce the reference
// documents wherever the tables come from the reference data.
TEST(ExpectedDocuments, GapBufferReproducesTheReferenceDocuments) {
  int checked = 0;
  for (const Trace* trace : catalogue()) {
    if (!traces::isReferenceData(*trace)) continue;
    const std::optional<ReferenceDocument> reference = referenceDocument(trace->name);
    ASSERT_TRUE(reference) << trace->name;
    const ExpectedDocument& expected = expectedFinalDocument(*trace);
    EXPECT_EQ(expected.distrust, "") << trace->name;
    EXPECT_EQ(expected.length, reference->length) << trace->name;
    EXPECT_EQ(expected.sha256, reference->sha256) << trace->name;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "the tables were not built from the reference data";
}

}  // namespace
}  // namespace ropebench::bench
