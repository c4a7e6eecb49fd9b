// A scripted stand-in for the system-call seam. Every call is recorded; a test scripts
// what particular calls do (fail with an errno, return a value, take only part of a
// write, throw), and everything not scripted goes to the real system call. Installed for
// the life of the object.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/failure.h"
#include "io/system_calls.h"

namespace ropebench::test_support {

enum class Call {
  Open,
  Write,
  Close,
  Fstat,
  Isatty,
  Gettimeofday,
  Readv,
  Writev,
  Fsync,
  Rename,
  Unlink
};

const char* callName(Call call);

// Matches a call on any descriptor (open and gettimeofday have none).
inline constexpr int kAnyDescriptor = -1000;

// One call as the code under test made it, and what it got back.
struct CallRecord {
  Call call = Call::Write;
  int fd = -1;         // -1 for open, gettimeofday, rename and unlink
  std::string path;    // open, rename (its source), unlink
  std::string target;  // rename
  int flags = 0;       // open
  mode_t mode = 0;     // open
  std::string bytes;   // write, writev: every byte offered to the call
  long result = 0;     // what the call returned (0 when it threw)
  int error = 0;       // errno, when result is -1
  bool threw = false;
};

// What a scripted call does.
struct Answer {
  // The real call.
  static Answer passThrough();
  // `value` without calling the system; for fstat a zeroed status of a regular file.
  static Answer returns(long value);
  // -1 with errno set to `error`, without calling the system.
  static Answer fails(int error);
  // write, writev: the real call with at most `count` bytes of what was offered, a short
  // write; readv: the real call into at most `count` bytes of the room offered.
  static Answer writesAtMost(std::size_t count);
  // write, writev: reports every byte as taken, without calling the system.
  static Answer takesAll();
  // fstat: a regular file of `bytes` bytes, without calling the system.
  static Answer fileOfSize(std::int64_t bytes);
  // Throws FailureError(failure) from inside the call.
  static Answer throws(Failure failure);
  // gettimeofday: this time of day, returning 0.
  static Answer timeOfDay(std::int64_t seconds, std::int64_t microseconds);

  enum class Action {
    PassThrough,
    Returns,
    Fails,
    WritesAtMost,
    TakesAll,
    Throws,
    TimeOfDay,
    FileOfSize
  };
  Action action = Action::PassThrough;
  long value = 0;  // Returns: the result; Fails: the errno; WritesAtMost: the count
  std::int64_t seconds = 0, microseconds = 0;
  std::optional<Failure> failure;
};

class FakeSystemCalls : public SystemCalls {
 public:
  FakeSystemCalls() { setSystemCalls(this); }
  ~FakeSystemCalls() override { setSystemCalls(nullptr); }
  FakeSystemCalls(const FakeSystemCalls&) = delete;
  FakeSystemCalls& operator=(const FakeSystemCalls&) = delete;

  // The next `call` on `fd` that is not yet answered gets `answer`. Answers for the same
  // call are used in the order they were scripted.
  void script(Call call, Answer answer, int fd = kAnyDescriptor);
  // Every `call` on `fd` that no one-shot answer takes gets `answer`.
  void always(Call call, Answer answer, int fd = kAnyDescriptor);
  // One-shot answers that no call has used yet.
  std::size_t unusedAnswers() const { return oneShot_.size(); }

  const std::vector<CallRecord>& calls() const { return calls_; }
  std::vector<CallRecord> callsOf(Call call, int fd = kAnyDescriptor) const;
  // The bytes offered to each write on `fd`, call by call.
  std::vector<std::string> writesTo(int fd) const;
  void forgetCalls() { calls_.clear(); }

  // Told of every call once it has been answered (before a scripted throw), e.g. to log
  // calls made in a child process that never returns.
  std::function<void(const CallRecord&)> observer;

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t write(int fd, const void* bytes, std::size_t count) override;
  int close(int fd) override;
  int fstat(int fd, struct stat* status) override;
  int isatty(int fd) override;
  int gettimeofday(struct timeval* now) override;
  ssize_t readv(int fd, const struct iovec* buffers, int count) override;
  ssize_t writev(int fd, const struct iovec* buffers, int count) override;
  int fsync(int fd) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;

 private:
  struct Scripted {
    Call call;
    int fd;
    Answer answer;
  };
  Answer answerFor(Call call, int fd);
  // Records the call, sets errno for a failure, and throws for a scripted throw.
  long finish(CallRecord record, const Answer& answer, int error);

  std::vector<Scripted> oneShot_;
  std::vector<Scripted> standing_;
  std::vector<CallRecord> calls_;
};

}  // namespace ropebench::test_support
