// A scripted time of day behind the system-call seam, with standard output captured
// write by write; every other call goes to the system. Installed for the life of the
// object.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "io/system_calls.h"

namespace ropebench::testing {

class FakeClock : public SystemCalls {
 public:
  // One answer of gettimeofday: a time of day, or a failure with errno set.
  struct TimeOfDay {
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
    bool fails = false;
  };

  FakeClock() { setSystemCalls(this); }
  ~FakeClock() override { setSystemCalls(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // Answers still to give, in order. Running out fails the test and the call.
  std::deque<TimeOfDay> times;
  // Each write to descriptor 1, as it was made.
  std::vector<std::string> stdoutWrites;

  int gettimeofday(struct timeval* now) override;
  ssize_t write(int fd, const void* bytes, std::size_t count) override;
  int fstat(int fd, struct stat* status) override;
  int isatty(int fd) override;
};

}  // namespace ropebench::testing
