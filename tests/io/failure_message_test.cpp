// The text of every kind of failure, and the report lines made from it.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "io/failure.h"
#include "io/report.h"

namespace ropebench {
namespace {

// Shortens the nested tables below. The cause is taken by value and moved on, so a long chain can
// be handed in with std::move without copying its layers.
Failure io(const char* function, const char* name, Failure cause) {
  return Failure::io(function, name, std::move(cause));
}

// The words and the bracketed name of a SysErr come from different places. Code 200 with a null
// text loses its number from the words, EIO with an empty text still shows [io], and ENOTBLK has
// the platform's words but no short name. An empty Fail text keeps the colon and the space after
// it.
TEST(FailureMessage, ShowsEachKindWithItsPayload) {
  struct Case {
    Failure failure;
    std::string text;
  };
  const Case cases[] = {
      {Failure::fail("partial write"), "Fail: partial write"},
      {Failure::fail("Time.now"), "Fail: Time.now"},
      {Failure::fail(""), "Fail: "},
      {Failure::sysErr(EACCES), "SysErr: Permission denied [acces]"},
      {Failure::sysErr(EWOULDBLOCK), "SysErr: Resource temporarily unavailable [again]"},
      {Failure::sysErr(200), "SysErr: Unknown error 200 [<UNKNOWN>]"},
      {Failure::sysErr(200, nullptr), "SysErr: Unknown error [<UNKNOWN>]"},
      {Failure::sysErr(EIO, ""), "SysErr: Unknown error [io]"},
      {Failure::sysErr(ENOTBLK), "SysErr: Block device required [<UNKNOWN>]"},
      {Failure::bare(FailureKind::Overflow), "Overflow"},
      {Failure::bare(FailureKind::Size), "Size"},
      {Failure::bare(FailureKind::Subscript), "Subscript"},
      {Failure::bare(FailureKind::Div), "Div"},
      {Failure::bare(FailureKind::ClosedStream), "ClosedStream"},
      {Failure::bare(FailureKind::AuxConstructor), "AuxConstructor"},
      {io("output", "", Failure::fail("x")), R"(Io: output "" failed with Fail: x)"},
      {io("a", "1", io("b", "2", io("c", "3", Failure::bare(FailureKind::Div)))),
       R"(Io: a "1" failed with Io: b "2" failed with Io: c "3" failed with Div)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureMessage(c.failure), c.text);
}

// The prefix is joined on by the test itself, so what is checked is the message after it. The
// closeOut row with a flushOut cause shows two layers naming the same stream, outermost first.
TEST(FailureMessage, ReportLinesNameTheOperationTheStreamAndTheCause) {
  struct Case {
    Failure failure;
    std::string line;
  };
  const Case cases[] = {
      {io("openOut", "svelte_gap.txt", Failure::sysErr(EACCES)),
       R"(unhandled exception: Io: openOut "svelte_gap.txt" failed with SysErr: Permission denied [acces])"},
      {io("output", "automerge_gap.txt", Failure::sysErr(ENOSPC)),
       R"(unhandled exception: Io: output "automerge_gap.txt" failed with SysErr: No space left on device [nospc])"},
      {io("flushOut", "<stdout>", Failure::sysErr(ENOSPC)),
       R"(unhandled exception: Io: flushOut "<stdout>" failed with SysErr: No space left on device [nospc])"},
      {io("closeOut", "svelte_gap.txt", Failure::sysErr(EIO)),
       R"(unhandled exception: Io: closeOut "svelte_gap.txt" failed with SysErr: Input/output error [io])"},
      {io("closeOut", "svelte_gap.txt", io("flushOut", "svelte_gap.txt", Failure::sysErr(EIO))),
       R"(unhandled exception: Io: closeOut "svelte_gap.txt" failed with Io: flushOut "svelte_gap.txt" failed with SysErr: Input/output error [io])"},
      {io("output", "svelte_gap.txt", Failure::fail("partial write")),
       R"(unhandled exception: Io: output "svelte_gap.txt" failed with Fail: partial write)"},
      {Failure::bare(FailureKind::Subscript), "unhandled exception: Subscript"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ("unhandled exception: " + failureMessage(c.failure), c.line);
  }
}

TEST(FailureMessage, UnrollsIoLayersWithoutADepthLimit) {
  constexpr int kDepth = 1000;
  Failure failure = Failure::fail("deep");
  // Each pass moves the chain so far into a new outer layer, so "deep" ends up innermost under
  // 1000 layers.
  for (int i = 0; i < kDepth; ++i)
    failure = io("output", "f", std::move(failure));
  const std::string layer = R"(Io: output "f" failed with )";
  const std::string text = failureMessage(failure);
  // One layer is 27 characters and the ending 10, which makes 27010 in all. This has to be an
  // ASSERT: with a text shorter than 10 characters the subtraction below would wrap around and
  // substr would throw.
  ASSERT_EQ(text.size(), kDepth * layer.size() + std::strlen("Fail: deep"));
  EXPECT_EQ(text.substr(0, layer.size()), layer);
  EXPECT_EQ(text.substr(text.size() - 10), "Fail: deep");
}

// Checks the stored fields directly, before any message is made from them. The given code is kept
// whatever the text is, including codes the platform has no name for, such as 9999 and -1.
TEST(SysErr, CarriesTheCodeAndThePlatformsTextOrUnknownError) {
  struct Case {
    Failure failure;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {Failure::sysErr(EBADF), EBADF, std::strerror(EBADF)},
      {Failure::sysErr(EIO), EIO, "Input/output error"},
      // The platform's words for numbers it does not know are kept as they are.
      {Failure::sysErr(9999), 9999, "Unknown error 9999"},
      {Failure::sysErr(-1), -1, "Unknown error -1"},
      {Failure::sysErr(EIO, "Unknown error 5"), EIO, "Unknown error 5"},
      // Only no text at all becomes the bare words.
      {Failure::sysErr(9999, nullptr), 9999, "Unknown error"},
      {Failure::sysErr(EIO, ""), EIO, "Unknown error"},
  };
  for (const Case& c : cases) {
    // Several rows share a code, so the expected text is what tells them apart in a failure
    // report.
    SCOPED_TRACE(c.text);
    const Failure& failure = c.failure;
    EXPECT_EQ(failure.kind, FailureKind::SysErr);
    EXPECT_EQ(failure.code, c.code);
    EXPECT_EQ(failure.text, c.text);
  }
}

}  // namespace
}  // namespace ropebench
