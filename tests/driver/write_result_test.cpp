#include "driver/write_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <limits>
#include <string>
#include <string_view>

#include "driver/replay.h"
#include "fake_system_calls.h"
#include "fixture_trace.h"
#include "io/failure.h"
#include "temp_directory.h"

namespace ropebench {
namespace {

using test_support::Call;
using test_support::CallRecord;
using test_support::FakeSystemCalls;
using test_support::FixtureTrace;
using test_support::readFile;
using test_support::TempDirectory;

constexpr std::size_t kLongest = 2'147'483'647;

TEST(AddToDocumentLength, RefusesDocumentsPastTheLongestString) {
  struct Case {
    std::size_t soFar;
    std::size_t text;
    bool fits;
  };
  const Case cases[] = {
      {0, 0, true},
      {0, kLongest, true},
      {kLongest - 5, 5, true},
      {kLongest, 0, true},
      {kLongest - 5, 6, false},
      {0, kLongest + 1, false},
      // A sum that would wrap around to a small number must not slip through.
      {5, std::numeric_limits<std::size_t>::max() - 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.soFar) + " + " + std::to_string(c.text));
    if (c.fits) {
      EXPECT_EQ(addToDocumentLength(c.soFar, c.text), c.soFar + c.text);
    } else {
      try {
        addToDocumentLength(c.soFar, c.text);
        ADD_FAILURE() << "no failure was raised";
      } catch (const FailureError& error) {
        EXPECT_EQ(error.failure().kind, FailureKind::Size);
      }
    }
  }
}

TEST(WriteResult, FileHoldsExactlyTheDocument) {
  // The first text is longer than a leaf, which leaves an empty leaf at the end of the
  // rope; the file must still hold the document and nothing else.
  const std::string first(1500, 'a');
  const FixtureTrace trace("fixture", {{0, first}, {700, "\n\tB"}, {0, "'"}});
  TempDirectory directory;
  writeResult(replay(trace), (directory / "fixture_gap.txt").string());
  std::string expected = first;
  expected.insert(700, "\n\tB");
  expected.insert(expected.begin(), '\'');
  EXPECT_EQ(readFile(directory / "fixture_gap.txt"), expected);
}

// A borrowing insert refers to the text instead of copying it, so changing the text when
// the file is opened shows whether the document had been built by then.
TEST(WriteResult, BuildsTheDocumentBeforeOpeningTheFile) {
  const std::string original(1500, 'a');
  std::string text = original;
  const Rope rope = insertBorrowed(emptyRope(), 0, text);
  const std::forward_list<std::string_view> views = flatten(rope);
  ASSERT_TRUE(std::any_of(views.begin(), views.end(), [&](std::string_view view) {
    return view.data() == text.data();
  })) << "the rope copied the text, so this test cannot see when it is read";

  TempDirectory directory;
  const std::string path = (directory / "fixture_gap.txt").string();
  FakeSystemCalls calls;
  calls.observer = [&](const CallRecord& call) {
    if (call.call == Call::Open) std::fill(text.begin(), text.end(), 'X');
  };
  writeResult(rope, path);
  EXPECT_EQ(calls.callsOf(Call::Open).size(), 1u);
  EXPECT_EQ(readFile(path), original);
}

TEST(WriteResult, EmptyDocumentGivesAnEmptyFileInPlaceOfAnOldOne) {
  const FixtureTrace trace("empty", {{3, ""}, {-1, ""}});
  TempDirectory directory;
  const std::string path = (directory / "empty_gap.txt").string();
  writeResult(replay(FixtureTrace("old", {{0, "previous content"}})), path);
  writeResult(replay(trace), path);
  EXPECT_EQ(readFile(path), "");
}

}  // namespace
}  // namespace ropebench
