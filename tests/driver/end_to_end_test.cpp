// The built program, run as users run it: in a directory of its own, with standard
// output and the file system arranged to succeed or to fail at chosen points.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "sha256.h"
#include "temp_directory.h"
#include "traces/reference_data.h"
#include "traces/trace.h"

namespace ropebench {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;
using test_support::readFile;
using test_support::RunConditions;
using test_support::StandardOutput;
using test_support::TempDirectory;

const fs::path kProgram = ROPEBENCH_PROGRAM;

// What the reference histories yield; checked only when the tables were built from them.
struct ReferenceDocument {
  std::string_view resultFile;
  std::size_t length;
  std::string_view sha256;
  long lineFeeds;
  long tabs;
  // Counts the apostrophe, not the double quote.
  long quotes;
};
// A lineFeeds of 0 does double duty: it also makes expectCompleteDocument demand that every byte
// be printable ASCII.
constexpr ReferenceDocument kReference[] = {
    {"svelte_gap.txt", 93'984, "c674729af545ff20a1bea35cf9b6682cfef018d6707b75a72729cb510594bb36",
     3'172, 6'289, 1'807},
    {"rust23_gap.txt", 602'857, "af65254fa163feb94ada1918ab5a6decf320b539083c7f233d93da7880cb4713",
     0, 0, 83'372},
    {"tesk23_gap.txt", 488'475, "e7a69bcf19c73e1fd3ae5ae31d974207eda354e440e36565c8c7cacf54158541",
     0, 0, 278'240},
    {"automerge_gap.txt", 697'093,
     "c4066065a062c2e17c9b6464ae6f715f0917b0c815c5e59d21e6b35d4c4bf4c1", 0, 0, 520'475},
};

// Sorted by name, since the whole vector is compared with the directory's entries. The order in
// which the program writes the files is that of catalogue(), not this one.
const std::vector<std::string> kResultFiles = {"automerge_gap.txt", "rust23_gap.txt",
                                               "svelte_gap.txt", "tesk23_gap.txt"};

// A name that no trace writes is a mistake in the test itself, so it throws instead of recording a
// failed expectation.
const Trace& traceWritingTo(std::string_view resultFile) {
  for (const Trace* trace : catalogue()) {
    if (trace->resultFile == resultFile) return *trace;
  }
  throw std::logic_error("no trace writes " + std::string(resultFile));
}

// Nothing is ever removed from a document, so whatever the tables hold, its length is
// the sum of the lengths of the trace's texts.
std::size_t documentLength(const Trace& trace) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < trace.size(); ++i)
    length += trace.record(i).text.size();
  return length;
}

// The ASSERTs in here leave only this function, so a caller goes on to its next file after one is
// missing or has the wrong length.
void expectCompleteDocument(const fs::path& directory, std::string_view resultFile) {
  SCOPED_TRACE(std::string(resultFile));
  const std::optional<std::string> content = readFile(directory / std::string(resultFile));
  ASSERT_TRUE(content.has_value()) << "no such file";
  // Holds for tables built from any data; the numbers and digests further down hold only for the
  // reference files.
  ASSERT_EQ(content->size(), documentLength(traceWritingTo(resultFile)));
  if (!traces::isReferenceData()) return;
  // The result is read without a test for the end, so every name passed in must have an entry in
  // kReference.
  const ReferenceDocument& reference =
      *std::find_if(std::begin(kReference), std::end(kReference),
                    [&](const ReferenceDocument& r) { return r.resultFile == resultFile; });
  EXPECT_EQ(content->size(), reference.length);
  EXPECT_EQ(test_support::sha256Hex(*content), reference.sha256);
  EXPECT_EQ(std::count(content->begin(), content->end(), '\n'), reference.lineFeeds);
  EXPECT_EQ(std::count(content->begin(), content->end(), '\t'), reference.tabs);
  EXPECT_EQ(std::count(content->begin(), content->end(), '\''), reference.quotes);
  if (reference.lineFeeds == 0) {
    EXPECT_TRUE(std::all_of(content->begin(), content->end(), [](char c) {
      // Bytes from 0x80 up fail whichever way char goes: negative where it is signed, above 0x7e
      // where it is not.
      return c >= 0x20 && c <= 0x7e;
    })) << "a byte outside 0x20 to 0x7E";
  }
}

// Exactly four lines "took N ms", N in decimal without leading zeros, and nothing else.
void expectFourReportLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // start ends up one past the last line feed, so it equals the output's size only when no
  // unfinished line follows. "took 5 ms" and its line feed make 10 bytes: the feed is found at 9
  // and start becomes 10. Empty output passes that test too and is caught by the line count.
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(output.substr(start, end - start));
  }
  EXPECT_EQ(start, output.size()) << "output does not end with a line feed: " << output;
  ASSERT_EQ(lines.size(), 4u) << output;
  for (const std::string& line : lines) {
    const bool framed = line.starts_with("took ") && line.ends_with(" ms");
    // Takes off the 5 bytes of "took " and the 3 of " ms": "took 12 ms" has 10 bytes, which leaves
    // 2 digits. In "took ms" the two share a space and 7 - 8 wraps round, so substr gives "ms",
    // which is refused as not decimal.
    const std::string digits = framed ? line.substr(5, line.size() - 8) : "";
    const bool decimal = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
      return c >= '0' && c <= '9';
    }) && (digits == "0" || digits[0] != '0');
    EXPECT_TRUE(framed && decimal) << "not a report line: \"" << line << "\"";
  }
}

// The wording comes from strerror, as it differs between platforms, while the short name in
// brackets is given by the caller. EACCES with "acces" ends in "[acces]" and a line feed.
std::string ioReport(const char* function, const char* name, int code, const char* errnoName) {
  return std::string("unhandled exception: Io: ") + function + " \"" + name +
         "\" failed with SysErr: " + std::strerror(code) + " [" + errnoName + "]\n";
}

// A file that cannot be examined gives 0, which matches none of the modes expected here, so a
// missing file fails the comparison.
mode_t modeOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  // Drops the file type bits and keeps the permissions along with set-user-ID, set-group-ID and
  // sticky.
  return status.st_mode & 07777;
}

void writeFile(const fs::path& path, const std::string& content, mode_t mode) {
  // The temporary stream is closed at the end of this statement, so the content is written before
  // the mode changes. The mode is set by chmod because the one given at creation would be subject
  // to this process's umask.
  std::ofstream(path, std::ios::binary) << content;
  ::chmod(path.c_str(), mode);
}

// GoogleTest builds a new fixture for each test, so no test sees files another one left.
class EndToEnd : public testing::Test {
 protected:
  // Runs in the fixture's directory unless the conditions name another. A failed setup is recorded
  // as a failure, but the result still comes back and the caller's own checks go on.
  ProgramRun run(RunConditions conditions = {}) {
    if (conditions.directory.empty()) conditions.directory = directory.path();
    ProgramRun result = test_support::runProgram(kProgram, conditions);
    EXPECT_EQ(result.setupFailure, "");
    return result;
  }

  TempDirectory directory;
};

TEST_F(EndToEnd, SuccessfulRunPrintsFourLinesAndWritesTheFourDocuments) {
  const ProgramRun first = run();
  EXPECT_TRUE(first.exited);
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.standardError, "");
  expectFourReportLines(first.standardOutput);
  // Equality of the whole listing also shows that the run leaves no other file behind.
  EXPECT_EQ(directory.entries(), kResultFiles);
  for (const ReferenceDocument& document : kReference) {
    expectCompleteDocument(directory.path(), document.resultFile);
  }
  // Says so in the output, so that a pass with other data is not taken for a check of the digests.
  if (!traces::isReferenceData()) {
    std::cout << "[ NOTE ] the trace tables are not the reference data: lengths checked, "
                 "digests and byte counts skipped\n";
  }

  std::vector<std::string> firstFiles;
  for (const std::string& name : kResultFiles)
    firstFiles.push_back(*readFile(directory / name));
  // Runs in the same directory, over the first run's files, so equal contents show both that the
  // output is repeatable and that old content does not leak into it.
  const ProgramRun second = run();
  EXPECT_EQ(second.exitStatus, 0);
  for (std::size_t i = 0; i < kResultFiles.size(); ++i) {
    EXPECT_TRUE(readFile(directory / kResultFiles[i]) == firstFiles[i])
        << kResultFiles[i] << " differs between two runs";
  }
}

TEST_F(EndToEnd, NewFilesGetReadAndWriteForAllLessTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  // The mode is 0666 with the umask's bits cleared: 022 leaves 0644 and 077 leaves 0600.
  for (const Case c : {Case{022, 0644}, Case{077, 0600}}) {
    // The number comes out in decimal, so 022 gives "umask18"; the name only has to differ between
    // the cases.
    const fs::path here = directory / ("umask" + std::to_string(c.umask));
    fs::create_directory(here);
    const ProgramRun result = run({.directory = here, .umask = c.umask});
    EXPECT_EQ(result.exitStatus, 0);
    for (const std::string& name : kResultFiles) {
      EXPECT_EQ(modeOf(here / name), c.mode) << name << " under umask 0" << std::oct << c.umask;
    }
  }
}

TEST_F(EndToEnd, ExistingFilesAreCutToTheDocumentAndKeepTheirMode) {
  // Longer than the document, and in modes that no umask makes from 0666.
  const std::size_t svelteLength = documentLength(traceWritingTo("svelte_gap.txt"));
  // Were the file not cut, the 5000 surplus bytes would remain at its end and the length check
  // would fail.
  writeFile(directory / "svelte_gap.txt", std::string(svelteLength + 5000, 'z'), 0604);
  // The opposite case: the old content is shorter than the document, and the mode has an execute
  // bit that 0666 lacks.
  writeFile(directory / "automerge_gap.txt", "short", 0700);

  // Under this umask a file made anew gets 0600, so 0604 and 0700 can survive only if the existing
  // files are kept. rust23_gap.txt, which did not exist, shows the 0600.
  const ProgramRun result = run({.umask = 077});
  EXPECT_EQ(result.exitStatus, 0);
  expectCompleteDocument(directory.path(), "svelte_gap.txt");
  expectCompleteDocument(directory.path(), "automerge_gap.txt");
  EXPECT_EQ(modeOf(directory / "svelte_gap.txt"), 0604u);
  EXPECT_EQ(modeOf(directory / "automerge_gap.txt"), 0700u);
  EXPECT_EQ(modeOf(directory / "rust23_gap.txt"), 0600u);
}

TEST_F(EndToEnd, UnwritableDirectoryFailsAtTheFirstFileAfterAllReportLines) {
  // The program runs from a copy that an unprivileged user can reach wherever the build
  // tree lies.
  TempDirectory reachable;
  const fs::path program = reachable / "ropebench";
  fs::copy_file(kProgram, program);
  // Another user needs search permission on the directory to reach the program, and execute
  // permission on the copy to start it.
  fs::permissions(reachable.path(), fs::perms(0755));
  fs::permissions(program, fs::perms(0755));
  // Creating a file takes write permission on its directory, which 0555 gives to nobody.
  fs::permissions(directory.path(), fs::perms(0555));

  RunConditions conditions{.directory = directory.path(), .unprivileged = true};
  // Calls runProgram directly because run() would count a failed setup as a test failure, and here
  // it is a reason to skip.
  const ProgramRun result = test_support::runProgram(program, conditions);
  if (!result.setupFailure.empty()) {
    GTEST_SKIP() << "cannot run the program as an unprivileged user: " << result.setupFailure;
  }
  // A privileged user is not held back by permission bits. The test is skipped only when the run
  // succeeded and left files; any other outcome goes on to the checks.
  if (result.exitStatus == 0 && !directory.entries().empty()) {
    GTEST_SKIP() << "this user writes into a directory without write permission";
  }
  // The report lines are expected in full although no file could be opened, so they must be out
  // before the first one is tried.
  expectFourReportLines(result.standardOutput);
  EXPECT_EQ(result.standardError, ioReport("openOut", "svelte_gap.txt", EACCES, "acces"));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(directory.entries().empty());
}

// Files are written in the order of catalogue(): svelte, rust23, tesk23, automerge. Each case
// blocks one of them and expects those before it whole and those after it never created; the
// blocked name itself is in neither list.
TEST_F(EndToEnd, FailingResultFileEndsTheRunAfterTheFilesBeforeIt) {
  struct Case {
    const char* what;
    void (*arrange)(const fs::path& directory);
    std::string report;
    std::vector<std::string> complete;
    std::vector<std::string> absent;
  };
  // The two cases fail at different steps. A directory cannot be opened for writing, so openOut is
  // reported; /dev/full opens normally and refuses the bytes with ENOSPC, so output is.
  const Case cases[] = {
      {"a directory in the place of rust23_gap.txt",
       [](const fs::path& d) { fs::create_directory(d / "rust23_gap.txt"); },
       ioReport("openOut", "rust23_gap.txt", EISDIR, "isdir"),
       {"svelte_gap.txt"},
       {"tesk23_gap.txt", "automerge_gap.txt"}},
      {"tesk23_gap.txt leading to a full device",
       [](const fs::path& d) { fs::create_symlink("/dev/full", d / "tesk23_gap.txt"); },
       ioReport("output", "tesk23_gap.txt", ENOSPC, "nospc"),
       {"svelte_gap.txt", "rust23_gap.txt"},
       {"automerge_gap.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's index in the array names its directory, which works only because c is a reference
    // into that array.
    const fs::path here = directory / std::to_string(&c - cases);
    fs::create_directory(here);
    c.arrange(here);
    const ProgramRun result = run({.directory = here});
    expectFourReportLines(result.standardOutput);
    EXPECT_EQ(result.standardError, c.report);
    EXPECT_EQ(result.exitStatus, 1);
    for (const std::string& name : c.complete)
      expectCompleteDocument(here, name);
    for (const std::string& name : c.absent)
      EXPECT_FALSE(fs::exists(here / name)) << name;
  }
}

TEST_F(EndToEnd, UnusableStandardOutputEndsTheRunBeforeAnyFile) {
  struct Case {
    const char* what;
    StandardOutput standardOutput;
    bool sigpipeIgnored;
    int exitStatus;  // -1: ended by a signal
    int signal;
    std::string standardError;  // its first line when it ends with "...", else all of it
  };
  // The two pipe cases differ only in how SIGPIPE is set. By default the signal ends the program
  // before it can report anything, hence the empty standard error; when ignored, the setting
  // survives exec and the write fails with EPIPE, which is reported like any other error.
  const Case cases[] = {
      {"closed at start", StandardOutput::Closed, false, 2, 0, "unhandled exception: SysErr\n..."},
      {"on a full device", StandardOutput::FullDevice, false, 1, 0,
       ioReport("flushOut", "<stdout>", ENOSPC, "nospc")},
      {"a pipe without reader", StandardOutput::PipeWithoutReader, false, -1, SIGPIPE, ""},
      {"a pipe without reader, SIGPIPE ignored by the parent", StandardOutput::PipeWithoutReader,
       true, 1, 0, ioReport("flushOut", "<stdout>", EPIPE, "pipe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path here = directory / std::to_string(&c - cases);
    fs::create_directory(here);
    const ProgramRun result = run({.directory = here,
                                   .standardOutput = c.standardOutput,
                                   .sigpipeIgnored = c.sigpipeIgnored});
    // A program ended by a signal has no exit status, so the signal's number is compared instead.
    if (c.exitStatus < 0) {
      EXPECT_FALSE(result.exited);
      EXPECT_EQ(result.signal, c.signal);
    } else {
      EXPECT_TRUE(result.exited);
      EXPECT_EQ(result.exitStatus, c.exitStatus);
    }
    if (c.standardError.ends_with("\n...")) {
      // Cuts the three dots but keeps the line feed, so the first line has to match to its end and
      // not merely begin alike.
      const std::string firstLine = c.standardError.substr(0, c.standardError.size() - 3);
      EXPECT_TRUE(result.standardError.starts_with(firstLine)) << result.standardError;
    } else {
      EXPECT_EQ(result.standardError, c.standardError);
    }
    // The directory was made empty for this case, so one entry is enough to show that the program
    // went on to its files after standard output had failed.
    EXPECT_TRUE(fs::is_empty(here)) << "a file was written";
  }
}

}  // namespace
}  // namespace ropebench
