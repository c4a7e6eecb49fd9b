#include "replay/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/report.h"
#include "replay/load_error.h"
#include "replay/parser_padding.h"

namespace ropebench::replay {
namespace {

[[noreturn]] void raiseSystemError(const char* step, int code) {
  std::string text = std::string(step) + ": " + std::strerror(code) + " [";
  text += errnoName(code);
  text += "]";
  throw LoadError(text);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string readWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raiseSystemError("cannot open", errno);
  Descriptor file(fd);
  struct stat status {};
  std::string bytes;
  // The size is only a hint (a pipe or a growing file has none): reading goes on to the end.
  if (::fstat(fd, &status) == 0 && status.st_size > 0)
    bytes.resize(std::size_t(status.st_size) + 1 + kParserPadding);  // 1: room to see the end
  std::size_t filled = 0;
  for (;;) {
    if (bytes.size() - filled <= kParserPadding) bytes.resize(2 * bytes.size() + 65536);
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - kParserPadding - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseSystemError("cannot read", errno);
    }
    if (got == 0) break;
    filled += std::size_t(got);
  }
  bytes.resize(filled);  // keeps the capacity, so the parser's padding stays
  return bytes;
}

}  // namespace ropebench::replay
