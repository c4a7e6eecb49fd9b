// writeFile: the rope's pieces handed to vectored writes as they lie in the leaves, into a
// new file that replaces the target only once all of it is on the disk.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>

#include "io/failure.h"
#include "io/system_calls.h"
#include "rope/rope.h"

namespace ropebench {

namespace {

// Pieces one write hands over at most (the system's IOV_MAX).
constexpr std::size_t kPiecesPerWrite = 1024;
// Names of new files tried before giving up, should others by the same name be in the way.
constexpr int kNamesTried = 100;

[[noreturn]] void raiseFromWrite(const std::string& path, Failure cause) {
  raise(Failure::io("writeFile", path, std::move(cause)));
}

// The new file beside the target: in its folder, so that renaming it over the target
// replaces it in one step. Made with O_EXCL, so that it is never somebody else's file.
int openNewFile(const std::string& path, std::string& name) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0;; ++tries) {
    name = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = systemCalls().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || tries + 1 == kNamesTried) raiseFromWrite(path, Failure::sysErr(errno));
  }
}

// Writes every byte the pieces hold, taking short writes up where they stopped.
void writePieces(int fd, iovec* pieces, int count, const std::string& path) {
  SystemCalls& calls = systemCalls();
  while (count > 0) {
    const ssize_t n = calls.writev(fd, pieces, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseFromWrite(path, Failure::sysErr(errno));
    }
    if (n == 0) raiseFromWrite(path, Failure::fail("partial write"));
    std::size_t written = std::size_t(n);
    while (count > 0 && written >= pieces->iov_len) {
      written -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + written;
      pieces->iov_len -= written;
    }
  }
}

void writeDocument(const Rope& rope, int fd, const std::string& path) {
  std::array<iovec, kPiecesPerWrite> pieces;
  int count = 0;
  for (std::string_view piece : chunks(rope, 0, rope.length())) {
    pieces[std::size_t(count++)] = {const_cast<char*>(piece.data()), piece.size()};
    if (count == int(kPiecesPerWrite)) {
      writePieces(fd, pieces.data(), count, path);
      count = 0;
    }
  }
  writePieces(fd, pieces.data(), count, path);
}

}  // namespace

void writeFile(const Rope& rope, const std::string& path) {
  SystemCalls& calls = systemCalls();
  std::string name;
  const int fd = openNewFile(path, name);
  bool open = true;
  try {
    writeDocument(rope, fd, path);
    if (calls.fsync(fd) != 0) raiseFromWrite(path, Failure::sysErr(errno));
    open = false;  // whatever close reports, the descriptor is gone
    if (calls.close(fd) != 0) raiseFromWrite(path, Failure::sysErr(errno));
    if (calls.rename(name.c_str(), path.c_str()) != 0) raiseFromWrite(path, Failure::sysErr(errno));
  } catch (...) {
    if (open) calls.close(fd);
    calls.unlink(name.c_str());
    throw;
  }
}

}  // namespace ropebench
