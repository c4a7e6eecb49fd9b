/*
 * Decides what each intercepted system call does and keeps a record of it. Each override asks
 * answerFor for an answer, fills in a CallRecord with its arguments, obtains a result either from
 * the answer or from the base class, and passes everything to finish, which stores the record,
 * tells the observer and then returns or throws. Answers come from two lists: one-shot answers,
 * used up in order, and standing answers, which stay. The order inside finish matters, because
 * errno must be the last thing set.
 */
#include "fake_system_calls.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ropebench::test_support {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new Call. The final return is reached only by a value outside the enumeration.
const char* callName(Call call) {
  switch (call) {
    case Call::Open:
      return "open";
    case Call::Write:
      return "write";
    case Call::Close:
      return "close";
    case Call::Fstat:
      return "fstat";
    case Call::Isatty:
      return "isatty";
    case Call::Gettimeofday:
      return "gettimeofday";
    case Call::Readv:
      return "readv";
    case Call::Writev:
      return "writev";
    case Call::Fsync:
      return "fsync";
    case Call::Rename:
      return "rename";
    case Call::Unlink:
      return "unlink";
  }
  return "?";
}

Answer Answer::passThrough() {
  return Answer{};
}
Answer Answer::returns(long value) {
  Answer a;
  a.action = Action::Returns;
  a.value = value;
  return a;
}
Answer Answer::fails(int error) {
  Answer a;
  a.action = Action::Fails;
  a.value = error;
  return a;
}
// The count shares the `value` field with results and error numbers; `action` tells which meaning
// applies.
Answer Answer::writesAtMost(std::size_t count) {
  Answer a;
  a.action = Action::WritesAtMost;
  a.value = static_cast<long>(count);
  return a;
}
Answer Answer::takesAll() {
  Answer a;
  a.action = Action::TakesAll;
  return a;
}
Answer Answer::fileOfSize(std::int64_t bytes) {
  Answer a;
  a.action = Action::FileOfSize;
  a.value = static_cast<long>(bytes);
  return a;
}
// finish dereferences `failure` whenever the action is Throws, so the two must be set together, as
// here.
Answer Answer::throws(Failure failure) {
  Answer a;
  a.action = Action::Throws;
  a.failure = std::move(failure);
  return a;
}
Answer Answer::timeOfDay(std::int64_t seconds, std::int64_t microseconds) {
  Answer a;
  a.action = Action::TimeOfDay;
  a.seconds = seconds;
  a.microseconds = microseconds;
  return a;
}

// Appending keeps script order, because answerFor searches this list from the front.
void FakeSystemCalls::script(Call call, Answer answer, int fd) {
  oneShot_.push_back({call, fd, std::move(answer)});
}

void FakeSystemCalls::always(Call call, Answer answer, int fd) {
  standing_.push_back({call, fd, std::move(answer)});
}

// Returns copies in call order. Calls without a descriptor are recorded with fd -1, which differs
// from kAnyDescriptor, so the default argument still finds them.
std::vector<CallRecord> FakeSystemCalls::callsOf(Call call, int fd) const {
  std::vector<CallRecord> found;
  for (const CallRecord& record : calls_) {
    if (record.call == call && (fd == kAnyDescriptor || record.fd == fd)) found.push_back(record);
  }
  return found;
}

// Covers plain write only; bytes offered through writev are found with callsOf(Call::Writev, fd).
std::vector<std::string> FakeSystemCalls::writesTo(int fd) const {
  std::vector<std::string> writes;
  for (const CallRecord& record : callsOf(Call::Write, fd))
    writes.push_back(record.bytes);
  return writes;
}

// One-shot answers come first, then standing ones, then the real call. With script(Call::Write,
// Answer::fails(EINTR)) and always(Call::Write, Answer::takesAll()), the first write fails with
// EINTR and the later ones report success.
Answer FakeSystemCalls::answerFor(Call call, int fd) {
  const auto matches = [&](const Scripted& s) {
    return s.call == call && (s.fd == kAnyDescriptor || s.fd == fd);
  };
  const auto next = std::find_if(oneShot_.begin(), oneShot_.end(), matches);
  if (next != oneShot_.end()) {
    // The answer is moved out before the erase, which destroys the element and invalidates `next`.
    Answer answer = std::move(next->answer);
    oneShot_.erase(next);
    return answer;
  }
  // The latest standing answer wins, so a test can override one set up by a fixture.
  const auto standing = std::find_if(standing_.rbegin(), standing_.rend(), matches);
  return standing != standing_.rend() ? standing->answer : Answer::passThrough();
}

// Common end of every override. A result of -1 counts as failure, whether scripted or real.
long FakeSystemCalls::finish(CallRecord record, const Answer& answer, int error) {
  const bool throws = answer.action == Answer::Action::Throws;
  record.threw = throws;
  // After a successful real call `error` may hold an old errno, so it is recorded only for -1.
  record.error = record.result == -1 ? error : 0;
  // Stored before the throw below, so that a call that throws still shows up in calls().
  calls_.push_back(record);
  if (observer) observer(record);
  if (throws) throw FailureError(*answer.failure);
  // Set after the push_back and the observer, since either may change errno before the caller
  // reads it.
  if (record.result == -1) errno = error;
  return record.result;
}

namespace {

CallRecord recordOf(Call call, int fd) {
  CallRecord record;
  record.call = call;
  record.fd = fd;
  return record;
}

// Runs the common actions; `real` is the system call for PassThrough.
template <typename RealCall>
long perform(const Answer& answer, int& error, RealCall real) {
  // Throws yields a placeholder 0 here; finish does the throwing once the call is recorded. The
  // default branch runs the real call for PassThrough and also for an action the calling override
  // does not handle itself, such as FileOfSize scripted for close.
  switch (answer.action) {
    case Answer::Action::Returns:
      return answer.value;
    case Answer::Action::Fails:
      error = static_cast<int>(answer.value);
      return -1;
    case Answer::Action::Throws:
      return 0;
    default: {
      const long result = real();
      // Read straight after the real call, before other library calls can overwrite it.
      error = errno;
      return result;
    }
  }
}
}  // namespace

int FakeSystemCalls::open(const char* path, int flags, mode_t mode) {
  // There is no descriptor to match yet, so only answers scripted for any descriptor apply.
  const Answer answer = answerFor(Call::Open, kAnyDescriptor);
  CallRecord record = recordOf(Call::Open, -1);
  record.path = path;
  record.flags = flags;
  record.mode = mode;
  int error = 0;
  // The qualified name calls the base class version directly; a plain open(...) would dispatch
  // back to this override and recurse.
  record.result = perform(answer, error, [&] { return SystemCalls::open(path, flags, mode); });
  return static_cast<int>(finish(std::move(record), answer, error));
}

ssize_t FakeSystemCalls::write(int fd, const void* bytes, std::size_t count) {
  const Answer answer = answerFor(Call::Write, fd);
  CallRecord record = recordOf(Call::Write, fd);
  // Records all the bytes offered, even if fewer are taken: a 10-byte write under writesAtMost(3)
  // records 10 bytes and passes at most 3 to the real call.
  record.bytes.assign(static_cast<const char*>(bytes), count);
  int error = 0;
  if (answer.action == Answer::Action::TakesAll) {
    record.result = static_cast<long>(count);
  } else if (answer.action == Answer::Action::WritesAtMost) {
    const std::size_t allowed = std::min(count, static_cast<std::size_t>(answer.value));
    record.result = SystemCalls::write(fd, bytes, allowed);
    error = errno;
  } else {
    record.result = perform(answer, error, [&] { return SystemCalls::write(fd, bytes, count); });
  }
  return static_cast<ssize_t>(finish(std::move(record), answer, error));
}

int FakeSystemCalls::close(int fd) {
  const Answer answer = answerFor(Call::Close, fd);
  CallRecord record = recordOf(Call::Close, fd);
  int error = 0;
  record.result = perform(answer, error, [&] { return SystemCalls::close(fd); });
  return static_cast<int>(finish(std::move(record), answer, error));
}

int FakeSystemCalls::fstat(int fd, struct stat* status) {
  const Answer answer = answerFor(Call::Fstat, fd);
  CallRecord record = recordOf(Call::Fstat, fd);
  int error = 0;
  // No real fstat fills in the status for these two actions, so it is cleared and marked as a
  // regular file of size 0. FileOfSize then sets the size, while Returns goes through perform for
  // its result.
  if (answer.action == Answer::Action::Returns || answer.action == Answer::Action::FileOfSize) {
    *status = {};
    status->st_mode = S_IFREG | 0644;
  }
  if (answer.action == Answer::Action::FileOfSize) {
    status->st_size = static_cast<off_t>(answer.value);
    record.result = 0;
  } else {
    record.result = perform(answer, error, [&] { return SystemCalls::fstat(fd, status); });
  }
  return static_cast<int>(finish(std::move(record), answer, error));
}

int FakeSystemCalls::isatty(int fd) {
  const Answer answer = answerFor(Call::Isatty, fd);
  CallRecord record = recordOf(Call::Isatty, fd);
  int error = 0;
  record.result = perform(answer, error, [&] { return SystemCalls::isatty(fd); });
  return static_cast<int>(finish(std::move(record), answer, error));
}

int FakeSystemCalls::gettimeofday(struct timeval* now) {
  const Answer answer = answerFor(Call::Gettimeofday, kAnyDescriptor);
  CallRecord record = recordOf(Call::Gettimeofday, -1);
  int error = 0;
  // The time needs two numbers, so it has its own fields in Answer instead of `value`.
  if (answer.action == Answer::Action::TimeOfDay) {
    now->tv_sec = static_cast<time_t>(answer.seconds);
    now->tv_usec = static_cast<suseconds_t>(answer.microseconds);
    record.result = 0;
  } else {
    record.result = perform(answer, error, [&] { return SystemCalls::gettimeofday(now); });
  }
  return static_cast<int>(finish(std::move(record), answer, error));
}

namespace {

// The first buffers of `buffers`, cut to hold at most `limit` bytes together.
std::vector<iovec> atMost(const struct iovec* buffers, int count, std::size_t limit) {
  std::vector<iovec> kept;
  // Buffers of 4 and 6 bytes with a limit of 5 become 4 and 1. The loop stops once the limit is
  // used up, so a limit of 0 gives no buffers at all.
  for (int i = 0; i < count && limit > 0; ++i) {
    const std::size_t length = std::min(buffers[i].iov_len, limit);
    kept.push_back({buffers[i].iov_base, length});
    limit -= length;
  }
  return kept;
}

std::size_t totalLength(const struct iovec* buffers, int count) {
  std::size_t total = 0;
  for (int i = 0; i < count; ++i)
    total += buffers[i].iov_len;
  return total;
}

}  // namespace

// Here WritesAtMost limits the room to read into. The record's `bytes` stays empty, as nothing is
// offered to a read.
ssize_t FakeSystemCalls::readv(int fd, const struct iovec* buffers, int count) {
  const Answer answer = answerFor(Call::Readv, fd);
  CallRecord record = recordOf(Call::Readv, fd);
  int error = 0;
  if (answer.action == Answer::Action::WritesAtMost) {
    const std::vector<iovec> kept = atMost(buffers, count, static_cast<std::size_t>(answer.value));
    record.result = SystemCalls::readv(fd, kept.data(), static_cast<int>(kept.size()));
    error = errno;
  } else {
    record.result = perform(answer, error, [&] { return SystemCalls::readv(fd, buffers, count); });
  }
  return static_cast<ssize_t>(finish(std::move(record), answer, error));
}

ssize_t FakeSystemCalls::writev(int fd, const struct iovec* buffers, int count) {
  const Answer answer = answerFor(Call::Writev, fd);
  CallRecord record = recordOf(Call::Writev, fd);
  // Joins the buffers in order, so a test sees one string however the caller split the data.
  for (int i = 0; i < count; ++i)
    record.bytes.append(static_cast<const char*>(buffers[i].iov_base), buffers[i].iov_len);
  int error = 0;
  if (answer.action == Answer::Action::TakesAll) {
    record.result = static_cast<long>(totalLength(buffers, count));
  } else if (answer.action == Answer::Action::WritesAtMost) {
    // `kept` holds shortened copies of the descriptors that still point at the caller's data, so
    // the caller's array is left unchanged.
    const std::vector<iovec> kept = atMost(buffers, count, static_cast<std::size_t>(answer.value));
    record.result = SystemCalls::writev(fd, kept.data(), static_cast<int>(kept.size()));
    error = errno;
  } else {
    record.result = perform(answer, error, [&] { return SystemCalls::writev(fd, buffers, count); });
  }
  return static_cast<ssize_t>(finish(std::move(record), answer, error));
}

int FakeSystemCalls::fsync(int fd) {
  const Answer answer = answerFor(Call::Fsync, fd);
  CallRecord record = recordOf(Call::Fsync, fd);
  int error = 0;
  record.result = perform(answer, error, [&] { return SystemCalls::fsync(fd); });
  return static_cast<int>(finish(std::move(record), answer, error));
}

// Both paths are recorded before the answer is carried out, so they are kept for a failed or
// throwing rename too.
int FakeSystemCalls::rename(const char* from, const char* to) {
  const Answer answer = answerFor(Call::Rename, kAnyDescriptor);
  CallRecord record = recordOf(Call::Rename, -1);
  record.path = from;
  record.target = to;
  int error = 0;
  record.result = perform(answer, error, [&] { return SystemCalls::rename(from, to); });
  return static_cast<int>(finish(std::move(record), answer, error));
}

// A scripted failure or return value leaves the file in place, since the base class is not called.
int FakeSystemCalls::unlink(const char* path) {
  const Answer answer = answerFor(Call::Unlink, kAnyDescriptor);
  CallRecord record = recordOf(Call::Unlink, -1);
  record.path = path;
  int error = 0;
  record.result = perform(answer, error, [&] { return SystemCalls::unlink(path); });
  return static_cast<int>(finish(std::move(record), answer, error));
}

}  // namespace ropebench::test_support
