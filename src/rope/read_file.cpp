// readFile: the file read with vectored reads straight into leaf buffers, and the leaves
// paired level by level into a balanced tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "io/failure.h"
#include "io/system_calls.h"
#include "rope/internal/depth_guard.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"
#include "rope/rope.h"

namespace ropebench {

namespace {

// A leaf read from a file leaves this much of its 1024-byte buffer free for typing.
constexpr std::int32_t kReadLeafLength = MaxLeafLength - 64;
// Buffers one read fills at most: a megabyte of leaves a call.
constexpr std::size_t kBuffersPerRead = 1024;
// Buffers one read of a file of no known size fills.
constexpr std::int64_t kUnsizedBatch = 64;
constexpr std::int64_t kMaxDocument = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void raiseFromRead(const std::string& path, Failure cause) {
  raise(Failure::io("readFile", path, std::move(cause)));
}

class ReadDescriptor {
 public:
  explicit ReadDescriptor(int fd) : fd_(fd) {}
  // A descriptor only read from has nothing to lose at close.
  ~ReadDescriptor() { systemCalls().close(fd_); }
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The leaves being filled, in document order: every one but the one being filled is full.
class LeafFill {
 public:
  explicit LeafFill(std::int64_t expected) {
    leaves_.reserve(std::size_t(expected / kReadLeafLength + 1));
  }

  // Buffers for at least the `expected` bytes still to come, and for one more byte, which
  // shows where the file ends; for a file of no known size (a pipe), a batch at a time.
  void makeRoom(std::int64_t expected, bool sized) {
    if (next_ < leaves_.size()) return;
    const std::int64_t wanted =
        sized ? std::max<std::int64_t>(expected, 0) / kReadLeafLength + 1 : kUnsizedBatch;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(wanted, kBuffersPerRead); ++i)
      leaves_.push_back(makeEmptyOwnedLeaf(MaxLeafLength));
  }

  // The free room of the leaves, from the one being filled on.
  int describeRoom(std::array<iovec, kBuffersPerRead>& room) const {
    int count = 0;
    for (std::size_t i = next_; i < leaves_.size() && count < int(kBuffersPerRead); ++i) {
      Leaf* leaf = asLeaf(leaves_[i].get());
      room[std::size_t(count++)] = {leaf->bytes + leaf->length,
                                    std::size_t(kReadLeafLength - leaf->length)};
    }
    return count;
  }

  void filled(std::size_t bytes) {
    while (bytes > 0) {
      Leaf* leaf = asLeaf(leaves_[next_].get());
      const std::size_t taken = std::min(bytes, std::size_t(kReadLeafLength - leaf->length));
      leaf->length += std::int32_t(taken);
      bytes -= taken;
      if (leaf->length == kReadLeafLength) ++next_;
    }
  }

  // The leaves that hold bytes, with their lengths.
  std::vector<SizedNode> take() {
    std::vector<SizedNode> sized;
    sized.reserve(leaves_.size());
    for (NodeRef& leaf : leaves_) {
      const std::int32_t length = asLeaf(leaf.get())->length;
      if (length == 0) break;
      sized.push_back({std::move(leaf), length});
    }
    leaves_.clear();
    return sized;
  }

 private:
  std::vector<NodeRef> leaves_;
  std::size_t next_ = 0;
};

}  // namespace

Rope readFile(const std::string& path) {
  SystemCalls& calls = systemCalls();
  const int fd = calls.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) raiseFromRead(path, Failure::sysErr(errno));
  ReadDescriptor file(fd);
  struct stat status {};
  if (calls.fstat(fd, &status) != 0) raiseFromRead(path, Failure::sysErr(errno));
  // The size is where reading starts from, not where it stops: a file may grow, and a pipe
  // has none. Past 2^31-1 bytes no rope can hold it.
  const bool sized = S_ISREG(status.st_mode);
  const std::int64_t size = sized ? std::max<std::int64_t>(status.st_size, 0) : 0;
  if (size > kMaxDocument) raiseFromRead(path, Failure::bare(FailureKind::Overflow));
  LeafFill fill(size);
  std::array<iovec, kBuffersPerRead> room;
  std::int64_t total = 0;
  for (;;) {
    fill.makeRoom(size - total, sized);
    const int count = fill.describeRoom(room);
    const ssize_t got = calls.readv(fd, room.data(), count);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseFromRead(path, Failure::sysErr(errno));
    }
    if (got == 0) break;
    total += got;
    if (total > kMaxDocument) raiseFromRead(path, Failure::bare(FailureKind::Overflow));
    fill.filled(std::size_t(got));
  }
  return ropeFromRoot(pairLevels(fill.take()), std::int32_t(total));
}

}  // namespace ropebench
