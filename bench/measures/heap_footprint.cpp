#include "measures/heap_footprint.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "memory/memory.h"

namespace ropebench::bench {

std::int64_t heapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  // The rope's pools map their chunks themselves (outside malloc's books) and count them.
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd + poolBytesInUse());
}

namespace {

bool writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool readAll(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> runInChildProcess(const std::function<std::int64_t()>& measure) {
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  // Buffered output would otherwise be written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(channel[0]);
    int status = 1;
    try {
      const std::int64_t result = measure();
      if (writeAll(channel[1], &result, sizeof result)) status = 0;
    } catch (...) {
    }
    // No destructors and no exit handlers: the child's state is the parent's to clean up.
    _exit(status);
  }
  close(channel[1]);
  std::int64_t result = 0;
  const bool received = readAll(channel[0], &result, sizeof result);
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

}  // namespace ropebench::bench
