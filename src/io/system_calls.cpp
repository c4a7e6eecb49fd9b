#include "io/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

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
  return ::gettimeofday(now, nullptr);
}

namespace {
SystemCalls realCalls;
SystemCalls* callsInForce = &realCalls;
}  // namespace

SystemCalls& systemCalls() {
  return *callsInForce;
}
void setSystemCalls(SystemCalls* calls) {
  callsInForce = calls != nullptr ? calls : &realCalls;
}

}  // namespace ropebench
