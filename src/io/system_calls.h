// Every system call the program makes goes through this seam, so that tests can make
// any of them fail, stall or misbehave on demand. Calls report failure as the system
// does: -1 with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

namespace ropebench {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* bytes, std::size_t count);
  virtual int close(int fd);
  virtual int fstat(int fd, struct stat* status);
  virtual int isatty(int fd);
  virtual int gettimeofday(struct timeval* now);
  // The rope's files: reading into and writing from many buffers at once, and replacing a
  // file whole by way of a temporary.
  virtual ssize_t readv(int fd, const struct iovec* buffers, int count);
  virtual ssize_t writev(int fd, const struct iovec* buffers, int count);
  virtual int fsync(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
};

// The calls in force: the real ones unless a test installed others.
SystemCalls& systemCalls();
// Installs `calls` (not owned); nullptr puts the real calls back.
void setSystemCalls(SystemCalls* calls);

}  // namespace ropebench
