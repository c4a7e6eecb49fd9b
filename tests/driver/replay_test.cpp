#include "driver/replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_trace.h"
#include "io/failure.h"
#include "reserved_address_space.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::FixtureTrace;
using test_support::leafTexts;

TEST(Replay, AppliesEveryRecordInTableOrder) {
  const FixtureTrace trace("fixture", {{0, "abc"}, {1, "XY"}, {5, "!"}, {0, ">"}, {3, "-"}});
  EXPECT_EQ(documentOf(replay(trace)), ">aX-Ybc!");
}

TEST(Replay, TraceOfEmptyTextsGivesTheEmptyRope) {
  // Positions no document has: an empty text is skipped before its position is used.
  const FixtureTrace trace("empty",
                           {{0, ""}, {-5, ""}, {1000, ""}, {INT32_MAX, ""}, {INT32_MIN, ""}});
  EXPECT_EQ(leafTexts(replay(trace)), std::vector<std::string>{""});
}

TEST(Replay, EmptyTextIsSkippedRatherThanInserted) {
  // These three insertions leave two short sibling leaves at the front of the rope. An
  // insert of an empty text in front of the document would still take the leaf path and
  // merge them; a skipped record leaves the rope as it was.
  const std::vector<test_support::FixtureRecord> records = {
      {0, std::string(40, 'a')}, {37, std::string(1048, 'b')}, {49, std::string(24, 'c')}};
  std::vector<test_support::FixtureRecord> withEmptyTexts = records;
  withEmptyTexts.insert(withEmptyTexts.begin() + 2, {-7, ""});
  withEmptyTexts.push_back({-7, ""});
  withEmptyTexts.push_back({5000, ""});
  const std::vector<std::string> expected = leafTexts(replay(FixtureTrace("plain", records)));
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(leafTexts(replay(FixtureTrace("with empty texts", withEmptyTexts))), expected);
}

TEST(Replay, EveryReplayStartsFromAnEmptyDocument) {
  const FixtureTrace trace("fixture", {{0, "one"}, {3, " two"}});
  EXPECT_EQ(documentOf(replay(trace)), "one two");
  EXPECT_EQ(documentOf(replay(trace)), "one two");
}

// A text whose length does not fit 32 bits, made without memory to back it: any read
// of it would fault, so the test also shows that the length is refused first.
TEST(Replay, TextLongerThanTheLongestStringRaisesSequenceLength) {
  constexpr std::uint32_t kTooLong = 2'147'483'648u;
  const test_support::ReservedAddressSpace space(kTooLong);
  ASSERT_NE(space.bytes(), nullptr) << "cannot reserve 2 GiB of address space";
  const PackedRecord records[] = {{0, 0, kTooLong}};
  const Trace trace{"huge", "huge_gap.txt", records, 1, space.bytes()};
  try {
    replay(trace);
    ADD_FAILURE() << "no failure was raised";
  } catch (const FailureError& error) {
    EXPECT_EQ(error.failure().kind, FailureKind::Fail);
    EXPECT_EQ(error.failure().text, "Sequence.length");
  }
}

}  // namespace
}  // namespace ropebench
