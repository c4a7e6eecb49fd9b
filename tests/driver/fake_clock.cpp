/*
 * Answers clock reads from a queue the test fills and keeps what is written to descriptor 1 in
 * memory, while calls on other descriptors pass to the base class.
 */
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ropebench::testing {

int FakeClock::gettimeofday(struct timeval* now) {
  if (times.empty()) {
    ADD_FAILURE() << "the clock was read more often than the test expected";
    errno = EINVAL;
    return -1;
  }
  // The answer leaves the queue before its kind is looked at, so a scripted failure is used up
  // just as a time is, and it leaves `now` untouched.
  const TimeOfDay next = times.front();
  times.pop_front();
  if (next.fails) {
    errno = EINVAL;
    return -1;
  }
  now->tv_sec = static_cast<time_t>(next.seconds);
  now->tv_usec = static_cast<suseconds_t>(next.microseconds);
  return 0;
}

ssize_t FakeClock::write(int fd, const void* bytes, std::size_t count) {
  if (fd != 1) return SystemCalls::write(fd, bytes, count);
  stdoutWrites.emplace_back(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}

// Standard output looks like a pipe: a stream that is not a terminal.
int FakeClock::fstat(int fd, struct stat* status) {
  if (fd != 1) return SystemCalls::fstat(fd, status);
  *status = {};
  status->st_mode = S_IFIFO | 0600;
  return 0;
}

int FakeClock::isatty(int fd) {
  return fd == 1 ? 0 : SystemCalls::isatty(fd);
}

}  // namespace ropebench::testing
