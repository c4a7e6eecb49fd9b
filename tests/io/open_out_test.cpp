// Making streams: openOut for the result files, makeStdOut for standard output.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "io/failure.h"
#include "io/report.h"
#include "stream_fixture.h"

namespace ropebench::test_support {
namespace {

using OpenOut = StreamTest;

// Reduces the records to their kinds, so that the order of calls can be compared without paths or
// descriptors.
std::vector<Call> callKinds(const std::vector<CallRecord>& records) {
  std::vector<Call> kinds;
  for (const CallRecord& record : records)
    kinds.push_back(record.call);
  return kinds;
}

TEST_F(OpenOut, CreatesOrTruncatesForWritingAndRegistersABlockBufferedStream) {
  const std::string path = pathOf("svelte_gap.txt");
  // The temporary is destroyed at the end of the statement, which puts the old text on disk before
  // openOut has to truncate it.
  std::ofstream(path) << "an older run's document";
  // A known mask makes the resulting permissions predictable: 0666 without the bits of 027 is
  // 0640. The mask belongs to the whole process, so it is put back right after the two opens.
  const mode_t previousMask = ::umask(027);
  const StreamRef existing = openOut(path);
  const StreamRef created = openOut(pathOf("rust23_gap.txt"));
  ::umask(previousMask);

  const std::vector<CallRecord> opens = fake.callsOf(Call::Open);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].path, path);
  EXPECT_EQ(opens[0].flags, O_WRONLY | O_CREAT | O_TRUNC);
  // Pins the combined value as well: on Linux 0x1 for O_WRONLY, 0x40 for O_CREAT and 0x200 for
  // O_TRUNC.
  EXPECT_EQ(opens[0].flags, 0x241);
  EXPECT_EQ(opens[0].mode, 0666u);
  EXPECT_EQ(callKinds(fake.calls()), (std::vector<Call>{Call::Open, Call::Isatty, Call::Fstat,
                                                        Call::Open, Call::Isatty, Call::Fstat}));
  EXPECT_EQ(contentsOf("svelte_gap.txt"), "");
  struct stat status;
  // Looks at the created file, because opening an existing one leaves its permissions as they
  // were.
  ASSERT_EQ(::stat(pathOf("rust23_gap.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);

  EXPECT_EQ(existing->name, path);
  EXPECT_EQ(existing->descriptor, opens[0].result);
  EXPECT_EQ(existing->mode, BufferMode::BlockBuffered);
  EXPECT_NE(existing->buffer, nullptr);
  EXPECT_EQ(existing->fill, 0);
  EXPECT_FALSE(existing->closed);
  EXPECT_TRUE(existing->closeAtExit);
  // Newest first.
  ASSERT_EQ(openStreams().size(), 2u);
  EXPECT_EQ(openStreams()[0].stream, created);
  EXPECT_TRUE(openStreams()[0].closeAtExit);
  EXPECT_EQ(openStreams()[1].stream, existing);

  // These streams came from openOut and not from makeFileStream, so the fixture's destructor would
  // not close their descriptors.
  closeOut(*existing);
  closeOut(*created);
  EXPECT_TRUE(openStreams().empty());
}

TEST_F(OpenOut, ADescriptorThatIsATerminalMakesALineBufferedStream) {
  // Scripted without a descriptor, since the number that openOut will get is not known yet.
  fake.script(Call::Isatty, Answer::returns(1));
  const StreamRef stream = openOut(pathOf("tty"));
  EXPECT_EQ(stream->mode, BufferMode::LineBuffered);
  closeOut(*stream);
}

TEST_F(OpenOut, EveryFailureInsideIsAnOpenOutFailureNamingTheFile) {
  struct Case {
    const char* what;
    Call call;
    int error;
    std::string raised;
  };
  const Case cases[] = {
      {"no permission", Call::Open, EACCES,
       R"(Io: openOut "svelte_gap.txt" failed with SysErr: Permission denied [acces])"},
      {"a directory of that name", Call::Open, EISDIR,
       R"(Io: openOut "svelte_gap.txt" failed with SysErr: Is a directory [isdir])"},
      {"interrupted, and not retried", Call::Open, EINTR,
       R"(Io: openOut "svelte_gap.txt" failed with SysErr: Interrupted system call [intr])"},
      {"the new descriptor cannot be queried", Call::Fstat, EIO,
       R"(Io: openOut "svelte_gap.txt" failed with SysErr: Input/output error [io])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counts of open and close below must cover this case alone.
    fake.forgetCalls();
    // A relative name, as the driver passes it; the open that succeeds goes to a real path.
    if (c.call == Call::Open) {
      fake.script(Call::Open, Answer::fails(c.error));
    } else {
      // The real open happens here, while the answer is being built. openOut then receives a
      // working descriptor for its later queries, and no file called svelte_gap.txt appears in the
      // working directory.
      fake.script(Call::Open,
                  Answer::returns(::open(pathOf("real").c_str(), O_WRONLY | O_CREAT, 0666)));
      fake.script(c.call, Answer::fails(c.error));
    }
    // Stays empty if openOut raises nothing, which matches none of the expected texts.
    std::string raised;
    try {
      openOut("svelte_gap.txt");
    } catch (const FailureError& error) {
      raised = failureMessage(error.failure());
    }
    EXPECT_EQ(raised, c.raised);
    // One open even after EINTR, unlike the write loop, which tries again.
    EXPECT_EQ(fake.callsOf(Call::Open).size(), 1u);
    EXPECT_TRUE(openStreams().empty());
    if (c.call != Call::Open) {
      // The descriptor that open gave must not outlive the failed openOut.
      const std::vector<CallRecord> closes = fake.callsOf(Call::Close);
      ASSERT_EQ(closes.size(), 1u);
      EXPECT_EQ(closes[0].fd, fake.callsOf(Call::Open)[0].result);
      EXPECT_EQ(closes[0].result, 0);
    }
  }
}

TEST_F(OpenOut, StandardOutputThatCannotBeQueriedFailsWithTheBareSystemError) {
  fake.script(Call::Fstat, Answer::fails(EBADF), 1);
  std::string raised;
  try {
    makeStdOut();
  } catch (const FailureError& error) {
    raised = failureMessage(error.failure());
  }
  // Without the Io layer that openOut adds: makeStdOut passes the cause on as it is.
  EXPECT_EQ(raised, "SysErr: Bad file descriptor [badf]");
  EXPECT_TRUE(openStreams().empty());
}

TEST_F(OpenOut, StandardOutputIsAStreamOnDescriptorOneThatStaysOpenAtExit) {
  // Fixes the answer for descriptor 1, so the mode does not depend on whether the tests are run
  // from a terminal.
  fake.script(Call::Isatty, Answer::returns(0), 1);
  makeStdOut();
  EXPECT_EQ(stdOut().name, "<stdout>");
  EXPECT_EQ(stdOut().descriptor, 1);
  EXPECT_EQ(stdOut().mode, BufferMode::BlockBuffered);
  EXPECT_FALSE(stdOut().closeAtExit);
  ASSERT_EQ(openStreams().size(), 1u);
  // The registry must hold the very object that stdOut returns, or bytes output through it would
  // be missed by the walk at exit.
  EXPECT_EQ(openStreams()[0].stream.get(), &stdOut());
  EXPECT_FALSE(openStreams()[0].closeAtExit);
}

}  // namespace
}  // namespace ropebench::test_support
