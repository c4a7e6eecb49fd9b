#include "harness/expected_history_documents.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "sha256.h"

namespace ropebench::bench {
namespace {

// From "hello": "hippo" replaces "ell", a deletion reaching past the end is clamped, and
// an empty patch changes nothing.
constexpr char kBytes[] = "ipp!";
constexpr std::array<PackedPatch, 4> kPatches{
    {{1, 3, 0, 3}, {4, 99, 0, 0}, {0, 0, 0, 0}, {4, 0, 3, 1}}};
constexpr std::array<std::string_view, 5> kDocuments{"hello", "hippo", "hipp", "hipp", "hipp!"};

History fixture(std::int64_t endLength, std::string_view endSha256) {
  return {"fixture", kPatches.data(), kPatches.size(), kBytes, "hello", endLength, endSha256};
}

TEST(ExpectedHistoryDocuments, ModelReplaysEachPatchDeletionFirst) {
  const History history = fixture(-1, "");
  for (std::size_t patches = 0; patches < kDocuments.size(); ++patches)
    EXPECT_EQ(modelDocument(history, patches), kDocuments[patches]) << patches;
}

// The end is what the history says it is, and a history whose model does not reach it, or
// that says nothing, cannot vouch for any document. The histories are static, since the
// expected documents are kept by a history's address, and so are the digests they view.
TEST(ExpectedHistoryDocuments, EndDocumentIsTheEndContentDigest) {
  // The histories view their digests, so the digests live as long as they do.
  static const std::string digest = test_support::sha256Hex("hipp!");
  static const std::string wrongDigest = test_support::sha256Hex("hipp?");
  static const History right = fixture(5, digest);
  EXPECT_EQ(expectedEndDocument(right).distrust, "");
  EXPECT_EQ(expectedEndDocument(right).sha256, digest);
  EXPECT_EQ(expectedAfterPatches(right, 1).sha256, test_support::sha256Hex("hippo"));

  static const History wrong = fixture(5, wrongDigest);
  EXPECT_NE(expectedEndDocument(wrong).distrust.find("does not reach its endContent"),
            std::string::npos)
      << expectedEndDocument(wrong).distrust;
  EXPECT_EQ(expectedAfterPatches(wrong, 1).distrust, expectedEndDocument(wrong).distrust);

  static const History none = fixture(-1, "");
  EXPECT_EQ(expectedEndDocument(none).distrust, "fixture has no endContent to check against");
}

}  // namespace
}  // namespace ropebench::bench
