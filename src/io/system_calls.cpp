/*
 * Forwards each call unchanged to the operating system, leaving the result and errno for the
 * caller to read, while one process-wide pointer decides which object answers.
 */
#include "io/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace ropebench {

int SystemCalls::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t SystemCalls::write(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}
int SystemCalls::close(int fd) {
  return ::close(fd);
}
int SystemCalls::fstat(int fd, struct stat* status) {
  return ::fstat(fd, status);
}
int SystemCalls::isatty(int fd) {
  return ::isatty(fd);
}
int SystemCalls::gettimeofday(struct timeval* now) {
  // The timezone argument is obsolete, so none is requested.
  return ::gettimeofday(now, nullptr);
}
ssize_t SystemCalls::readv(int fd, const struct iovec* buffers, int count) {
  return ::readv(fd, buffers, count);
}
ssize_t SystemCalls::writev(int fd, const struct iovec* buffers, int count) {
  return ::writev(fd, buffers, count);
}
int SystemCalls::fsync(int fd) {
  return ::fsync(fd);
}
int SystemCalls::rename(const char* from, const char* to) {
  return std::rename(from, to);
}
int SystemCalls::unlink(const char* path) {
  return ::unlink(path);
}

namespace {
SystemCalls realCalls;
SystemCalls* callsInForce = &realCalls;
}  // namespace

SystemCalls& systemCalls() {
  return *callsInForce;
}
// Only the pointer is stored, so `calls` must stay alive until it is replaced; a reference already
// obtained from systemCalls keeps using the earlier object.
void setSystemCalls(SystemCalls* calls) {
  callsInForce = calls != nullptr ? calls : &realCalls;
}

}  // namespace ropebench
