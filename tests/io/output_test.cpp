// The buffering rule of output, flushOut and closeOut, and the write loop under them.
#include <cerrno>
#include <string>
#include <vector>

#include "stream_fixture.h"

namespace ropebench::test_support {
namespace {

using Buffering = StreamTest;

TEST_F(Buffering, CopiesOnlyWhatFitsBelowTheBufferSizeAndLinesOnATerminalGoOutAtOnce) {
  constexpr BufferMode Block = BufferMode::BlockBuffered;
  constexpr BufferMode Line = BufferMode::LineBuffered;
  struct Case {
    const char* what;
    BufferMode mode;
    std::vector<std::string> outputs;
    // Together with pending this accounts for every byte: what is not written by the outputs must
    // still be in the buffer.
    std::vector<std::string> writes;  // made by the outputs themselves, in order
    std::int32_t pending;             // left in the buffer for closeOut
  };
  // Bytes are copied only while the fill stays below 4096. After "abc", 4092 more make 4095 and
  // wait. With 4093 the sum would be 4096, so "abc" is flushed and the new string is written
  // directly, without passing through the buffer. In the last case "ab" waits, the newline in
  // "c\nd" sends both out as two writes, and "e" is left pending.
  const Case cases[] = {
      {"empty string", Block, {""}, {}, 0},
      {"empty string on a terminal", Line, {""}, {}, 0},
      {"4095 bytes wait", Block, {letters(4095)}, {}, 4095},
      {"4096 bytes do not fit", Block, {letters(4096)}, {letters(4096)}, 0},
      {"4096 bytes without a newline on a terminal", Line, {letters(4096)}, {letters(4096)}, 0},
      {"small strings add up to 4095", Block, {"abc", letters(4092)}, {}, 4095},
      {"the string that would reach 4096 goes after the pending bytes",
       Block,
       {"abc", letters(4093)},
       {"abc", letters(4093)},
       0},
      {"a newline means nothing in block mode", Block, {"took 5 ms\n"}, {}, 10},
      {"a line on a terminal is written whole", Line, {"took 5 ms\n"}, {"took 5 ms\n"}, 0},
      {"text without a newline waits on a terminal", Line, {"abc"}, {}, 3},
      {"pending bytes first, then the whole string including what follows its newline",
       Line,
       {"ab", "c\nd", "e"},
       {"ab", "c\nd"},
       1},
  };
  int fileNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file for each case, so the contents compared at the end are that case's alone.
    const std::string file = "out" + std::to_string(fileNumber++);
    const StreamRef stream = makeFileStream(file, c.mode);
    std::string everything;
    for (const std::string& bytes : c.outputs) {
      output(*stream, bytes);
      everything += bytes;
    }
    // Checked before closeOut, which would add the write of the pending bytes to the list.
    EXPECT_EQ(fake.writesTo(stream->descriptor), c.writes);
    EXPECT_EQ(stream->fill, c.pending);

    fake.forgetCalls();
    closeOut(*stream);
    const std::vector<std::string> closing = fake.writesTo(stream->descriptor);
    if (c.pending == 0) {
      EXPECT_TRUE(closing.empty());
    } else {
      // The pending bytes are the tail of all that was output. In the last case everything is
      // "abc\nde" and one byte is pending, so closeOut writes "e".
      EXPECT_EQ(closing,
                std::vector<std::string>{everything.substr(everything.size() - c.pending)});
    }
    EXPECT_EQ(contentsOf(file), everything);
  }
}

TEST_F(Buffering, FlushOutWritesThePendingBytesInOneCallAndThenHasNothingToWrite) {
  for (BufferMode mode : {BufferMode::BlockBuffered, BufferMode::LineBuffered}) {
    const StreamRef stream =
        makeFileStream(mode == BufferMode::LineBuffered ? "line" : "block", mode);
    // Flushes once before any output and once after an empty one; neither leaves anything to
    // write.
    flushOut(*stream);
    output(*stream, "");
    flushOut(*stream);
    EXPECT_TRUE(fake.calls().empty()) << "nothing pending must mean no system call";

    output(*stream, "took ");
    output(*stream, "12");
    flushOut(*stream);
    flushOut(*stream);
    // Two outputs leave as one write, and the second flushOut adds none because the first has
    // reset fill to 0.
    EXPECT_EQ(fake.writesTo(stream->descriptor), std::vector<std::string>{"took 12"});
    EXPECT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(stream->fill, 0);
  }
}

// A document longer than the buffer is written by output itself, straight through the
// write loop, so the loop's calls are exactly the ones recorded.
TEST_F(Buffering, TheWriteLoopRetriesInterruptedWritesAndCompletesShortOnesInOrder) {
  struct Case {
    const char* what;
    std::vector<Answer> answers;  // for the first writes; the rest pass through
    // Where in the document each write starts. Every write offers all that is left, so an
    // interrupted one repeats its offset and a short one moves it on by the bytes taken. In the
    // third case 4096, 1 and 903 add up to 5000, and the last write offers the remaining 1000.
    std::vector<std::size_t> offsets;
  };
  const Case cases[] = {
      {"interrupted, then taken", {Answer::fails(EINTR)}, {0, 0}},
      {"interrupted twice, then a short write",
       {Answer::fails(EINTR), Answer::fails(EINTR), Answer::writesAtMost(1000)},
       {0, 0, 0, 1000}},
      {"short writes of every size, one byte among them",
       {Answer::writesAtMost(4096), Answer::writesAtMost(1), Answer::writesAtMost(903)},
       {0, 4096, 4097, 5000}},
      {"interrupted after a short write",
       {Answer::writesAtMost(10), Answer::fails(EINTR)},
       {0, 10, 10}},
  };
  // Longer than 4096, so output does not copy it into the buffer.
  const std::string document = letters(6000);
  int fileNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = "doc" + std::to_string(fileNumber++);
    const StreamRef stream = makeFileStream(file);
    for (const Answer& answer : c.answers)
      fake.script(Call::Write, answer, stream->descriptor);

    output(*stream, document);

    std::vector<std::string> expected;
    for (std::size_t offset : c.offsets)
      expected.push_back(document.substr(offset));
    // The fake records the bytes offered to a write, not those it took, which is why each expected
    // entry runs to the end of the document.
    EXPECT_EQ(fake.writesTo(stream->descriptor), expected);
    // An answer left over would mean that the loop stopped before meeting all the scripted
    // interruptions and short writes.
    EXPECT_EQ(fake.unusedAnswers(), 0u);
    closeOut(*stream);
    EXPECT_EQ(contentsOf(file), document);
  }
}

TEST_F(Buffering, PendingBytesAreFlushedThroughTheSameLoop) {
  const StreamRef stream = makeFileStream("pending");
  output(*stream, letters(3000));
  fake.script(Call::Write, Answer::writesAtMost(1200), stream->descriptor);
  fake.script(Call::Write, Answer::fails(EINTR), stream->descriptor);
  closeOut(*stream);
  // The first write offers 3000 bytes and 1200 are taken. The other 1800 start at offset 1200 and
  // are offered twice, because the first attempt is interrupted.
  EXPECT_EQ(fake.writesTo(stream->descriptor),
            (std::vector<std::string>{letters(3000), letters(1800, 1200), letters(1800, 1200)}));
  EXPECT_EQ(contentsOf("pending"), letters(3000));
}

TEST_F(Buffering, AClosedStreamIsLeftAloneByFlushOutAndASecondCloseOut) {
  const StreamRef stream = makeFileStream("closed");
  output(*stream, "abc");
  closeOut(*stream);
  EXPECT_TRUE(stream->closed);
  EXPECT_EQ(fake.callsOf(Call::Close, stream->descriptor).size(), 1u);

  fake.forgetCalls();
  // A second close would be more than wasted: the system may have given the same descriptor number
  // to another file by then.
  closeOut(*stream);
  flushOut(*stream);
  EXPECT_TRUE(fake.calls().empty());
  EXPECT_EQ(contentsOf("closed"), "abc");
}

}  // namespace
}  // namespace ropebench::test_support
