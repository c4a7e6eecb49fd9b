// The two top-level handlers, each run in a child process since they end it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "io/failure.h"
#include "io/report.h"
#include "stream_fixture.h"

namespace ropebench::test_support {
namespace {

// The two halves of the fixture run in different processes: prepareStreams in the child,
// loggedCalls in the parent. What the child's fake records is lost with the child, so the file
// "calls" in the test's directory carries it across.
class Handlers : public StreamTest {
 protected:
  // In the child: stdOut on the captured standard output (a file, so block-buffered) and
  // a result file, both with bytes pending, as after a failure in the file phase. From
  // then on every system call is logged, so the parent sees what the handler did.
  int prepareStreams() {
    makeStdOut();
    output(stdOut(), "took 5 ms\n");
    file = openOut(pathOf("svelte_gap.txt"));
    output(*file, "partial document");
    // Opened with the plain system call and before the observer is set, so neither the log nor the
    // setup above appears in it. O_TRUNC drops the lines of the previous case, whose child used
    // the same file.
    const int log = ::open(pathOf("calls").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The descriptor is captured by value because the observer is still called after this function
    // has returned.
    fake.observer = [log](const CallRecord& record) {
      std::string line = callName(record.call);
      // Any descriptor other than 1 and 2 is logged as the file.
      line += record.fd == 1 ? " stdout" : record.fd == 2 ? " stderr" : " file";
      if (record.threw) line += " threw";
      if (record.result == -1) line += " failed";
      line += "\n";
      (void)::write(log, line.data(), line.size());
    };
    return file->descriptor;
  }

  // Splits the log into one entry per call. If the child never got as far as creating it,
  // contentsOf gives an empty string and the result is an empty list.
  std::vector<std::string> loggedCalls() const {
    std::vector<std::string> calls;
    std::istringstream log(contentsOf("calls"));
    for (std::string line; std::getline(log, line);)
      calls.push_back(line);
    return calls;
  }

  StreamRef file;
};

// Names a different file from the one prepareStreams opens, so the expected report line can come
// only from the failure itself and not from a stream that happens to be open.
const Failure kDiskFull = Failure::io("output", "automerge_gap.txt", Failure::sysErr(ENOSPC));
const std::string kDiskFullLine =
    "unhandled exception: Io: output \"automerge_gap.txt\" failed with SysErr: No space left on "
    "device [nospc]\n";

TEST_F(Handlers, UnhandledWritesOneReportLineThenFinishesTheStreamsAndExitsWithOne) {
  struct Case {
    const char* what;
    // Runs in the child after prepareStreams, when the result file's descriptor is known and the
    // setup can no longer use up a scripted answer.
    std::function<void(FakeSystemCalls&, int fileDescriptor)> arrange;
    std::string standardError, standardOutput, document;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a report, then every stream flushed newest first and the file closed",
       [](FakeSystemCalls&, int) {},
       kDiskFullLine,
       "took 5 ms\n",
       "partial document",
       {"write stderr", "write file", "close file", "write stdout"}},
      {"a failure while reporting ends at once, leaving the streams alone",
       [](FakeSystemCalls& fake, int) {
         // The answer serves one call. The first write to standard error throws, the second passes
         // through and carries the fallback line, and the pending bytes of both streams are lost.
         fake.script(Call::Write, Answer::throws(Failure::bare(FailureKind::Size)), 2);
       },
       "Top-level handler raised exception.\n",
       "",
       "",
       {"write stderr threw", "write stderr"}},
      {"standard error closed: the report is lost, nothing else changes",
       [](FakeSystemCalls&, int) { ::close(2); },
       "",
       "took 5 ms\n",
       "partial document",
       {"write stderr failed", "write file", "close file", "write stdout"}},
      {"a failure in the exit-time walk ends it silently",
       [](FakeSystemCalls& fake, int fd) { fake.script(Call::Write, Answer::fails(EIO), fd); },
       kDiskFullLine,
       "",
       "",
       {"write stderr", "write file failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildResult child = runInChild([&] {
      const int fd = prepareStreams();
      c.arrange(fake, fd);
      reportUnhandled(kDiskFull);
    });
    EXPECT_TRUE(child.exited);
    // The status is 1 in each case, including those where the report or the walk itself fails.
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.standardError, c.standardError);
    EXPECT_EQ(child.standardOutput, c.standardOutput);
    EXPECT_EQ(contentsOf("svelte_gap.txt"), c.document);
    EXPECT_EQ(loggedCalls(), c.calls);
  }
}

// Started with standard error closed, the program is given descriptor 2 for its first
// result file. A report written to descriptor 2 would then land inside the document.
TEST_F(Handlers, AReportIsLostRatherThanWrittenIntoAResultFileOnDescriptorTwo) {
  struct Case {
    const char* what;
    std::function<void(OutStream& file)> failingOperation;  // on the file on descriptor 2
    std::vector<Answer> writes;
    std::string document;
  };
  const Case cases[] = {
      {"output fails after a short write",
       [](OutStream& file) { output(file, letters(5000)); },
       {Answer::writesAtMost(1000), Answer::fails(EIO)},
       letters(1000)},
      // closeOut has already taken the stream out of openStreams when its flush fails.
      {"the flush inside closeOut fails after a short write",
       [](OutStream& file) {
         // These 14 bytes fit in the buffer, so nothing is written until closeOut flushes them.
         // The first write then takes 6, leaving "short " in the file, and the second fails.
         output(file, "short document");
         closeOut(file);
       },
       {Answer::writesAtMost(6), Answer::fails(EIO)},
       "short "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildResult child = runInChild([&] {
      ::close(2);
      // The system hands out the lowest free descriptor, which is 2 here as long as 0 and 1 are
      // open.
      const StreamRef file = openOut(pathOf("svelte_gap.txt"));
      // On any other descriptor the case would prove nothing, so the child leaves with a status
      // that the check for 1 rejects.
      if (file->descriptor != 2) ::_exit(96);
      for (const Answer& answer : c.writes)
        fake.script(Call::Write, answer, 2);
      try {
        // If the operation raises nothing, control falls through to the exit with 95, which fails
        // the status check too. A missing failure therefore cannot pass for a handled one.
        c.failingOperation(*file);
      } catch (const FailureError& error) {
        reportUnhandled(error.failure());
      }
      ::_exit(95);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    // The file ends exactly where the short write ended, so even one byte of a report would make
    // this comparison fail.
    EXPECT_EQ(contentsOf("svelte_gap.txt"), c.document);
    EXPECT_EQ(child.standardError, "");
  }
}

// The notice after the first line is free text, but it is two whole lines.
void expectStartupReport(const std::string& standardError, const std::string& kind) {
  const std::string first = "unhandled exception: " + kind + "\n";
  // A fatal assertion leaves this helper but not the test that called it. It has to come before
  // the next line, where substr throws if the text is shorter than the first line.
  ASSERT_EQ(standardError.substr(0, first.size()), first);
  const std::string notice = standardError.substr(first.size());
  ASSERT_FALSE(notice.empty());
  EXPECT_EQ(notice.back(), '\n');
  const auto lineBreaks = std::count(notice.begin(), notice.end(), '\n');
  // Two line breaks, one of them the last character, make two whole lines. The checks for a double
  // break and a leading one then rule out that either line is empty.
  EXPECT_EQ(lineBreaks, 2) << notice;
  EXPECT_EQ(notice.find("\n\n"), std::string::npos) << notice;
  EXPECT_NE(notice.front(), '\n');
}

TEST_F(Handlers, StartupFailureShowsOnlyTheKindAndExitsWithTwoTouchingNoStream) {
  struct Case {
    Failure failure;
    std::string kind;
  };
  const Case cases[] = {
      {Failure::sysErr(EBADF), "SysErr"},
      {Failure::fail("Time.now"), "Fail"},
      {kDiskFull, "Io"},
      {Failure::bare(FailureKind::Overflow), "Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const ChildResult child = runInChild([&] {
      // The pending bytes are there to be missed: a handler that flushed any stream would leave
      // them in one of the two outputs checked below.
      prepareStreams();
      reportStartupFailure(c.failure);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 2);
    expectStartupReport(child.standardError, c.kind);
    EXPECT_EQ(child.standardOutput, "");
    EXPECT_EQ(contentsOf("svelte_gap.txt"), "");
    // Accepts any number of writes to standard error, since the report need not be a single call,
    // but no write to or close of another descriptor.
    for (const std::string& call : loggedCalls())
      EXPECT_EQ(call, "write stderr");
  }
}

TEST_F(Handlers, StandardOutputClosedAtStartIsAStartupFailureOfItsStatusQuery) {
  const ChildResult child = runInChild([] {
    // No answer is scripted in this test: the failure comes from descriptor 1 really being closed.
    setSystemCalls(nullptr);
    ::close(1);
    try {
      makeStdOut();
    } catch (const FailureError& error) {
      reportStartupFailure(error.failure());
    }
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.status, 2);
  expectStartupReport(child.standardError, "SysErr");
}

}  // namespace
}  // namespace ropebench::test_support
