// The whole run in order, and how it ends when a result file fails.
#include "driver/run_sequence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "driver/clock.h"
#include "driver/program.h"
#include "driver/replay.h"
#include "fake_system_calls.h"
#include "io/out_stream.h"
#include "shape.h"
#include "temp_directory.h"

namespace ropebench {
namespace {

namespace fs = std::filesystem;
using test_support::Answer;
using test_support::Call;
using test_support::CallRecord;
using test_support::FakeSystemCalls;
using test_support::TempDirectory;

// What the run did, step by step: clock readings, report lines, untimed replays and the
// calls on result files, in the order they happened.
std::vector<std::string> runLog;

Rope noteAndReplay(const Trace& trace) {
  runLog.push_back("replay " + std::string(trace.name));
  return replay(trace);
}

// Runs in `directory`, the working directory put back afterwards.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& directory) : previous_(fs::current_path()) {
    fs::current_path(directory);
  }
  ~InDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(RunSequence, TimedPassThenUntimedPassThenOneFileAfterAnother) {
  FakeSystemCalls calls;
  // Standard output takes everything, made once per process as at start-up.
  calls.always(Call::Fstat, Answer::returns(0), 1);
  calls.always(Call::Isatty, Answer::returns(0), 1);
  calls.always(Call::Write, Answer::takesAll(), 1);
  static const bool made = (makeStdOut(), true);
  (void)made;

  std::map<int, std::string> fileOn;  // descriptor -> result file
  calls.observer = [&](const CallRecord& call) {
    std::string step;
    switch (call.call) {
      case Call::Gettimeofday:
        step = "clock";
        break;
      case Call::Open:
        fileOn[static_cast<int>(call.result)] = call.path;
        step = "open " + call.path;
        break;
      case Call::Write:
        step = call.fd == 1 ? "line" : "write " + fileOn[call.fd];
        break;
      case Call::Close:
        step = "close " + fileOn[call.fd];
        break;
      case Call::Fstat:
      case Call::Isatty:
        return;  // part of opening
      case Call::Readv:
      case Call::Writev:
      case Call::Fsync:
      case Call::Rename:
      case Call::Unlink:
        step = callName(call.call);  // the run makes none of these: should it, the log shows it
        break;
    }
    // One document may take more than one write call.
    if (step.starts_with("write ") && !runLog.empty() && runLog.back() == step) return;
    runLog.push_back(step);
  };

  TempDirectory directory;
  {
    InDirectory here(directory.path());
    runLog.clear();
    takeFirstReading();
    runSequence(noteAndReplay);
  }

  std::vector<std::string> expected = {"clock"};  // start-up
  for (int i = 0; i < 4; ++i)
    expected.insert(expected.end(), {"clock", "clock", "line"});
  for (const Trace* trace : catalogue())
    expected.push_back("replay " + std::string(trace->name));
  for (const Trace* trace : catalogue()) {
    const std::string file(trace->resultFile);
    expected.insert(expected.end(), {"open " + file, "write " + file, "close " + file});
  }
  EXPECT_EQ(runLog, expected);
}

// Started with standard error closed, the first result file gets descriptor 2. When
// writing it fails, the report must not end up in the file.
TEST(RunSequence, AFailingResultFileOnDescriptorTwoHoldsNoReport) {
  const std::string svelte = test_support::documentOf(replay(traces::svelte));
  ASSERT_GT(svelte.size(), 1000u);
  struct Case {
    const char* what;
    std::vector<Answer> writes;  // on descriptor 2
    std::string content;
  };
  const Case cases[] = {
      {"the first write fails", {Answer::fails(EIO)}, ""},
      {"a short write, then a failing one",
       {Answer::writesAtMost(1000), Answer::fails(EIO)},
       svelte.substr(0, 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    const test_support::ChildResult child = test_support::runInChild([&] {
      if (::chdir(directory.path().c_str()) != 0) ::_exit(97);
      ::close(2);
      FakeSystemCalls calls;
      calls.observer = [](const CallRecord& call) {
        if (call.call == Call::Open && call.result != 2) ::_exit(96);
      };
      for (const Answer& answer : c.writes)
        calls.script(Call::Write, answer, 2);
      runProgram();
      ::_exit(0);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.standardError, "");
    EXPECT_EQ(std::count(child.standardOutput.begin(), child.standardOutput.end(), '\n'), 4);
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"svelte_gap.txt"});
    EXPECT_TRUE(test_support::readFile(directory / "svelte_gap.txt") == c.content)
        << "the file holds something other than the document's first bytes";
  }
}

}  // namespace
}  // namespace ropebench
