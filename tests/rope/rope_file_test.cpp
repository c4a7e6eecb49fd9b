// readFile and writeFile: documents of every size class through a file and back, the shape
// readFile builds, and every failure the system can give, through the system-call seam.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fail_edit_request.h"
#include "fake_system_calls.h"
#include "io/failure.h"
#include "io/report.h"
#include "memory/memory.h"
#include "memory/system_memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/rope_access.h"
#include "rope/rope.h"
#include "shape.h"
#include "temp_directory.h"

namespace ropebench {
namespace {

using test_support::Answer;
using test_support::Call;
using test_support::FakeSystemCalls;
using test_support::TempDirectory;

// The bytes run from ' ' (32) to '~' (126), since random() % 95 gives 0 to 94: no line breaks and
// no zero bytes. The same length and seed give the same text again.
std::string randomText(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(length, ' ');
  for (char& c : text)
    c = char(' ' + random() % 95);
  return text;
}

// Replaces what the path held. The stream is closed on return, so the bytes are in the file before
// the next read of it.
void writePlain(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A missing file reads as "<no file>", so a comparison with the expected text fails and shows why.
// The qualified call keeps this reader apart from the rope's own readFile, which is under test.
std::string contentOf(const std::filesystem::path& path) {
  return test_support::readFile(path).value_or("<no file>");
}

// Taken before and after a failing call; the defaulted == compares both counts, so a leaked node
// or a leaked text buffer is enough to fail.
struct Live {
  std::size_t nodes, buffers;
  bool operator==(const Live&) const = default;
};
Live live() {
  return {liveNodes(), liveTextBuffers()};
}

// Descriptors the calls opened, and closed.
std::size_t opened(const FakeSystemCalls& calls) {
  std::size_t count = 0;
  // A failed open has a negative result and leaves no descriptor to close, so it does not count.
  for (const test_support::CallRecord& record : calls.callsOf(Call::Open))
    count += record.result >= 0;
  return count;
}
// Counts every close that was called, whatever its result: a close told to fail still matches its
// open.
std::size_t closed(const FakeSystemCalls& calls) {
  return calls.callsOf(Call::Close).size();
}

// The report a failure prints: the Io layer, the cause and its errno name.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FailureError& error) {
    return failureMessage(error.failure());
  }
  // A call that returns normally gives this text, which equals no expected report. Exceptions
  // other than FailureError pass through to the test.
  return "<no failure>";
}

TEST(RopeFile, DocumentsOfEverySizeGoThroughAFileAndBack) {
  TempDirectory dir;
  // Both sides of the 960-byte leaf: 960 fills one leaf and 961 needs a second; 960 * 1024 fills
  // 1024 leaves, and one byte more needs leaf 1025.
  const std::size_t lengths[] = {0, 1, 959, 960, 961, 960 * 1024, 960 * 1024 + 1, 3'000'000};
  for (std::size_t length : lengths) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    const std::string text = randomText(length, unsigned(length));
    writePlain(dir / "in.txt", text);
    const Rope rope = readFile((dir / "in.txt").string());
    ASSERT_EQ(test_support::documentOf(rope), text);
    ASSERT_EQ(rope.length(), std::int32_t(length));
    EXPECT_EQ(test_support::invariantFault(rope), "");
    // Balanced: every leaf at one depth, full but the last.
    const test_support::ShapeCensus shape = test_support::census(rope);
    EXPECT_EQ(shape.shallowest, shape.deepest);
    // Length divided by 960, rounded up: 960 gives 1919 / 960 = 1 and 961 gives 1920 / 960 = 2.
    // Length 0 gives 0, raised to 1 because an empty rope still has its one leaf.
    EXPECT_EQ(shape.leaves, std::max<int>(1, int((length + 959) / 960)));
    EXPECT_LE(shape.longestLeaf, 960);
    writeFile(rope, (dir / "out.txt").string());
    EXPECT_EQ(contentOf(dir / "out.txt"), text);
  }
  // Only the two named files may remain: writeFile must leave no file of its own beside the
  // target.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
}

TEST(RopeFile, ARopeWithAnOpenGapIsWrittenAsItReads) {
  TempDirectory dir;
  writePlain(dir / "in.txt", randomText(5000, 1));
  Rope rope = readFile((dir / "in.txt").string());
  // All three inserts fall into the third leaf, bytes 1920 to 2879. The second goes on where the
  // first ended (2000 + 5), and the third steps back, so that text lies on both sides of the gap.
  rope = insert(std::move(rope), 2000, "typed");
  rope = insert(std::move(rope), 2005, " more");
  rope = insert(std::move(rope), 1990, "<");
  // The path-copying build keeps no finger and so has no gap; there the same edits must give a
  // rope without one.
  ASSERT_EQ(hasOpenGap(rope), !kPathCopyBuild);
  writeFile(rope, (dir / "out.txt").string());
  EXPECT_EQ(hasOpenGap(rope), !kPathCopyBuild) << "writing sealed the gap";
  EXPECT_EQ(contentOf(dir / "out.txt"), test_support::documentOf(rope));
  // Typing into a freshly read leaf stays in it: the leaf had room.
  EXPECT_EQ(test_support::census(rope).leaves, 6);
}

// A pipe has no size to start from: it is read to its end all the same.
TEST(RopeFile, APipeIsReadToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string text = randomText(300'000, 6);
  // The text is larger than a pipe usually holds, so writing it all before reading would block for
  // good. Closing the write end is what lets the reader see the end.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::close(ends[1]);
  });
  const Rope rope = readFile("/proc/self/fd/" + std::to_string(ends[0]));
  // The thread must be joined before its object is destroyed, or the program terminates.
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(test_support::documentOf(rope), text);
  EXPECT_EQ(test_support::invariantFault(rope), "");
}

TEST(RopeFile, ShortAndInterruptedReadsAndWritesAreTakenUp) {
  TempDirectory dir;
  const std::string text = randomText(100'000, 2);
  writePlain(dir / "in.txt", text);
  FakeSystemCalls calls;
  calls.script(Call::Readv, Answer::fails(EINTR));
  calls.always(Call::Readv, Answer::writesAtMost(1000));
  calls.script(Call::Writev, Answer::fails(EINTR));
  calls.always(Call::Writev, Answer::writesAtMost(777));
  const Rope rope = readFile((dir / "in.txt").string());
  EXPECT_EQ(test_support::documentOf(rope), text);
  writeFile(rope, (dir / "out.txt").string());
  EXPECT_EQ(contentOf(dir / "out.txt"), text);
  // At most 777 bytes a call means at least 129 calls for 100,000 bytes, so passing 100 shows that
  // the short writes really took place.
  EXPECT_GT(calls.callsOf(Call::Writev).size(), 100u);
  EXPECT_EQ(opened(calls), closed(calls)) << "a descriptor left open";
}

TEST(RopeFile, ReadFailuresAreIoReportsWithTheirCause) {
  TempDirectory dir;
  writePlain(dir / "in.txt", randomText(5000, 3));
  std::filesystem::create_directory(dir / "folder");
  const std::string file = (dir / "in.txt").string();
  struct Case {
    const char* name;
    std::string path;
    // Left empty where the path alone makes the system fail, as for the missing file and the
    // folder.
    std::optional<std::pair<Call, Answer>> fault;
    std::string cause;
  };
  const Case cases[] = {
      {"missing", (dir / "none.txt").string(), {}, "SysErr: No such file or directory [noent]"},
      {"a folder", (dir / "folder").string(), {}, "SysErr: Is a directory [isdir]"},
      {"unreadable",
       file,
       {{Call::Open, Answer::fails(EACCES)}},
       "SysErr: Permission denied [acces]"},
      {"fstat fails", file, {{Call::Fstat, Answer::fails(EIO)}}, "SysErr: Input/output error [io]"},
      {"a read fails",
       file,
       {{Call::Readv, Answer::fails(EIO)}},
       "SysErr: Input/output error [io]"},
      {"longer than 2^31-1 bytes",
       file,
       {{Call::Fstat, Answer::fileOfSize(std::int64_t(1) << 31)}},
       "Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Live before = live();
    // A new object for each case, so that neither the answers nor the recorded calls of one case
    // reach the next.
    FakeSystemCalls calls;
    if (c.fault) calls.always(c.fault->first, c.fault->second);
    EXPECT_EQ(messageOf([&] { (void)readFile(c.path); }),
              "Io: readFile \"" + c.path + "\" failed with " + c.cause);
    EXPECT_EQ(opened(calls), closed(calls)) << "a descriptor left open";
    // The file really holds 5000 bytes and only its reported size is 2^31, one past the limit, so
    // the refusal must come from the size, before any read.
    if (c.cause == "Overflow") {
      EXPECT_TRUE(calls.callsOf(Call::Readv).empty()) << "read before the size was checked";
    }
    EXPECT_EQ(live(), before);
  }
}

TEST(RopeFile, AFailedWriteLeavesTheTargetAsItWasAndNoNewFile) {
  TempDirectory dir;
  const std::string text = randomText(50'000, 4);
  writePlain(dir / "in.txt", text);
  const Rope rope = readFile((dir / "in.txt").string());
  struct Case {
    const char* name;
    Call call;
    Answer answer;
    std::string cause;
  };
  // One fault for each step of a write. A write that takes 0 bytes makes no progress, so it must
  // end as a failure and not be repeated forever.
  const Case cases[] = {
      {"the disk is full", Call::Writev, Answer::fails(ENOSPC),
       "SysErr: No space left on device [nospc]"},
      {"a write takes nothing", Call::Writev, Answer::returns(0), "Fail: partial write"},
      {"the new file cannot be made", Call::Open, Answer::fails(EACCES),
       "SysErr: Permission denied [acces]"},
      {"fsync fails", Call::Fsync, Answer::fails(EIO), "SysErr: Input/output error [io]"},
      {"close fails", Call::Close, Answer::fails(EIO), "SysErr: Input/output error [io]"},
      {"rename fails", Call::Rename, Answer::fails(EXDEV),
       "SysErr: Invalid cross-device link [xdev]"},
  };
  const std::string target = (dir / "target.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so that the check below does not depend on what the case before
    // left there.
    writePlain(target, "the old content");
    {
      FakeSystemCalls calls;
      calls.script(c.call, c.answer);
      EXPECT_EQ(messageOf([&] { writeFile(rope, target); }),
                "Io: writeFile \"" + target + "\" failed with " + c.cause);
      // Equality also means that a failed close is not tried a second time, and that nothing is
      // closed when the open itself failed.
      EXPECT_EQ(opened(calls), closed(calls)) << "the new file left open";
    }
    EXPECT_EQ(contentOf(target), "the old content");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "target.txt"}));
  }
  // Renamed over a folder: the system refuses, and the new file goes.
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(messageOf([&] { writeFile(rope, (dir / "folder").string()); }),
            "Io: writeFile \"" + (dir / "folder").string() +
                "\" failed with SysErr: Is a directory [isdir]");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "in.txt", "target.txt"}));
}

TEST(RopeFile, OutOfMemoryWhileReadingLeavesNothingBehind) {
  TempDirectory dir;
  writePlain(dir / "in.txt", randomText(200'000, 5));
  const std::string path = (dir / "in.txt").string();
  std::size_t failures = 0;
  // Each round lets a later memory request fail, the first, then the second and so on, until
  // readFile gets through without a failure. The bound of 2000 stops a loop that would never get
  // there.
  for (std::size_t nth = 1;; ++nth) {
    ASSERT_LT(nth, 2000u);
    const Live before = live();
    FakeSystemCalls calls;
    test_support::failEditRequest(nth);
    bool failed = false;
    try {
      const Rope rope = readFile(path);
      EXPECT_EQ(rope.length(), 200'000);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    // Read before the next line disarms the failure: 0 means that the chosen request was reached
    // and refused. Disarming comes before the checks, which may need memory themselves.
    const bool came = systemRequestsUntilFailure() == 0;
    failSystemRequest(0);
    // Holds for the successful round too, since the rope is destroyed at the end of the try block.
    EXPECT_EQ(live(), before);
    EXPECT_EQ(opened(calls), closed(calls)) << "a descriptor left open";
    if (!failed) {
      // readFile returned normally, so the refused request must not have come at all; otherwise
      // the failure was swallowed on the way.
      EXPECT_FALSE(came) << "a failed request did not reach the caller";
      break;
    }
    ++failures;
  }
#if ROPEBENCH_POOL_BYPASS
  EXPECT_GT(failures, 0u) << "every block is a request of its own: some must have failed";
#endif
  (void)failures;
}

}  // namespace
}  // namespace ropebench
