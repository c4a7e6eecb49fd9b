// Which failure each stream operation raises, with its exact layers of Io.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/failure.h"
#include "io/report.h"
#include "stream_fixture.h"

namespace ropebench::test_support {
namespace {

using StreamFailures = StreamTest;

// The failure that `operation` raises, as its report text; "" when it raises nothing.
std::string raisedBy(const std::function<void()>& operation) {
  // Only FailureError is turned into text. Any other exception passes through and fails the test
  // that called this.
  try {
    operation();
  } catch (const FailureError& error) {
    return failureMessage(error.failure());
  }
  return "";
}

TEST_F(StreamFailures, EachOperationWrapsItsCauseInItsOwnIoLayers) {
  constexpr BufferMode Block = BufferMode::BlockBuffered;
  constexpr BufferMode Line = BufferMode::LineBuffered;
  // Too long for the buffer, so output must write during the call and meets the scripted failure
  // there.
  const std::string document = letters(5000);
  using Operation = std::function<void(OutStream&)>;
  const Operation outputDocument = [&](OutStream& s) { output(s, document); };
  // Reaches a write only in line mode, through its newline. In block mode these ten bytes would
  // just wait.
  const Operation outputLine = [](OutStream& s) { output(s, "took 5 ms\n"); };
  const Operation flush = [](OutStream& s) { flushOut(s); };
  const Operation close = [](OutStream& s) { closeOut(s); };
  // The closeOut here must succeed, since a failure in it would be reported as closeOut and not as
  // output.
  const Operation outputAfterClose = [](OutStream& s) {
    closeOut(s);
    output(s, "x");
  };

  struct Case {
    const char* what;
    std::string name;
    // The mode decides the layers: flushOut adds its own Io in block mode and none in line mode.
    BufferMode mode;
    std::string pending;                          // output before the failure is scripted
    std::vector<std::pair<Call, Answer>> script;  // on the stream's descriptor
    Operation operation;
    std::string raised;
  };
  // The layers follow the calls. closeOut flushes first, so a failed flush in block mode carries
  // flushOut's layer inside closeOut's, while in line mode only closeOut's is there. A failed
  // close happens in closeOut itself and gets one layer in both modes. A write that returns 0 has
  // no system error to report and is raised as Fail instead of being tried again.
  const Case cases[] = {
      {"output to a closed stream",
       "svelte_gap.txt",
       Block,
       "",
       {},
       outputAfterClose,
       R"(Io: output "svelte_gap.txt" failed with ClosedStream)"},
      {"output, write fails",
       "automerge_gap.txt",
       Block,
       "",
       {{Call::Write, Answer::fails(ENOSPC)}},
       outputDocument,
       R"(Io: output "automerge_gap.txt" failed with SysErr: No space left on device [nospc])"},
      {"output, write returns 0",
       "svelte_gap.txt",
       Block,
       "",
       {{Call::Write, Answer::returns(0)}},
       outputDocument,
       R"(Io: output "svelte_gap.txt" failed with Fail: partial write)"},
      {"output, flushing the pending bytes first fails",
       "svelte_gap.txt",
       Block,
       "abc",
       {{Call::Write, Answer::fails(EIO)}},
       outputDocument,
       R"(Io: output "svelte_gap.txt" failed with SysErr: Input/output error [io])"},
      {"output of a line on a terminal, write fails",
       "<stdout>",
       Line,
       "",
       {{Call::Write, Answer::fails(EPIPE)}},
       outputLine,
       R"(Io: output "<stdout>" failed with SysErr: Broken pipe [pipe])"},
      {"flushOut in block mode, write fails",
       "<stdout>",
       Block,
       "took 5 ms\n",
       {{Call::Write, Answer::fails(ENOSPC)}},
       flush,
       R"(Io: flushOut "<stdout>" failed with SysErr: No space left on device [nospc])"},
      {"flushOut in block mode, write returns 0",
       "<stdout>",
       Block,
       "took 5 ms\n",
       {{Call::Write, Answer::returns(0)}},
       flush,
       R"(Io: flushOut "<stdout>" failed with Fail: partial write)"},
      {"flushOut in line mode passes the cause unwrapped",
       "<stdout>",
       Line,
       "took",
       {{Call::Write, Answer::fails(ENOSPC)}},
       flush,
       "SysErr: No space left on device [nospc]"},
      {"flushOut in line mode, write returns 0",
       "<stdout>",
       Line,
       "took",
       {{Call::Write, Answer::returns(0)}},
       flush,
       "Fail: partial write"},
      {"closeOut in block mode, flush fails: two layers",
       "svelte_gap.txt",
       Block,
       "abc",
       {{Call::Write, Answer::fails(EIO)}},
       close,
       R"(Io: closeOut "svelte_gap.txt" failed with Io: flushOut "svelte_gap.txt" failed with )"
       R"(SysErr: Input/output error [io])"},
      {"closeOut in line mode, flush fails: one layer",
       "svelte_gap.txt",
       Line,
       "abc",
       {{Call::Write, Answer::fails(EIO)}},
       close,
       R"(Io: closeOut "svelte_gap.txt" failed with SysErr: Input/output error [io])"},
      {"closeOut in block mode, flush returns 0",
       "svelte_gap.txt",
       Block,
       "abc",
       {{Call::Write, Answer::returns(0)}},
       close,
       R"(Io: closeOut "svelte_gap.txt" failed with Io: flushOut "svelte_gap.txt" failed with )"
       R"(Fail: partial write)"},
      {"closeOut, close fails",
       "svelte_gap.txt",
       Block,
       "abc",
       {{Call::Close, Answer::fails(EIO)}},
       close,
       R"(Io: closeOut "svelte_gap.txt" failed with SysErr: Input/output error [io])"},
      {"closeOut in line mode, close fails",
       "svelte_gap.txt",
       Line,
       "",
       {{Call::Close, Answer::fails(EIO)}},
       close,
       R"(Io: closeOut "svelte_gap.txt" failed with SysErr: Input/output error [io])"},
  };
  int fileNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name in reports is the stream's own; the file behind it is the test's (number
    // first: g++ 12 at -O3 warns falsely, -Wrestrict, on a literal + string).
    const StreamRef made = makeFileStream(std::to_string(fileNumber++) + ".out", c.mode);
    made->name = c.name;
    // Must not write anything yet, or the buffer would be empty when the operation runs. That is
    // why the pending text ends in a newline only in block mode, and is plain "took" or "abc" in
    // line mode.
    output(*made, c.pending);
    // Scripted after the pending output and on this stream's descriptor, so that the operation
    // under test is what meets the answer.
    for (const auto& [call, answer] : c.script)
      fake.script(call, answer, made->descriptor);

    EXPECT_EQ(raisedBy([&] { c.operation(*made); }), c.raised);
    // Shows that the failure came from the scripted call and not from an earlier check.
    EXPECT_EQ(fake.unusedAnswers(), 0u);
    // Bytes whose write failed are dropped, never sent again by a later flush.
    EXPECT_EQ(made->fill, 0);
    // Forgets the failed write, so that any write recorded from here on would be a second attempt.
    fake.forgetCalls();
    flushOut(*made);
    EXPECT_TRUE(fake.callsOf(Call::Write).empty());
  }
}

TEST_F(StreamFailures, CloseOutLeavesTheRegistryEvenWhenItFails) {
  const StreamRef kept = makeFileStream("kept");
  const StreamRef failing = makeFileStream("failing");
  output(*failing, "abc");
  fake.script(Call::Write, Answer::fails(EIO), failing->descriptor);
  EXPECT_NE(raisedBy([&] { closeOut(*failing); }), "");
  // The flush failed before close was reached, so the descriptor is still open. The fixture's
  // destructor closes it.
  EXPECT_FALSE(failing->closed);
  // With the failed stream gone from the registry, a later finishStreams would not try it again.
  ASSERT_EQ(openStreams().size(), 1u);
  EXPECT_EQ(openStreams()[0].stream, kept);
}

// The bytes behind these views are never read: the length checks come first. No string
// that long is needed, or could be afforded in a test.
TEST_F(StreamFailures, OutputRefusesLengthsBeyondASigned32BitCount) {
  // 2147483647, the largest length that the signed count can hold.
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  const char byte = 'x';
  const StreamRef stream = makeFileStream("huge");
  // One more than kMax does not fit the count at all, so the length is refused before the buffer's
  // fill comes into it.
  EXPECT_EQ(raisedBy([&] { output(*stream, std::string_view(&byte, kMax + 1)); }),
            R"(Io: output "huge" failed with Fail: Sequence.length)");
  // One pending byte is what makes the next length fail: kMax fits the count by itself, but 1 +
  // 2147483647 does not.
  output(*stream, "a");
  EXPECT_EQ(raisedBy([&] { output(*stream, std::string_view(&byte, kMax)); }),
            R"(Io: output "huge" failed with Overflow)");
  // Unlike a failed write, a refused length leaves the pending byte in the buffer.
  EXPECT_EQ(stream->fill, 1);
  EXPECT_TRUE(fake.calls().empty());
}

}  // namespace
}  // namespace ropebench::test_support
