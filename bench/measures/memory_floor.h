// The memory floor of an undo history: the time it takes only to write the heap bytes
// that the history holds per version, one version's bytes after the other into one
// region, with memcpy from a small source that stays in the cache. The region is written
// once when it is made, so the copies run on memory that is already mapped, as a history
// built again from its pools' freed blocks does; what is left is the cost of the bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ropebench::bench {

class MemoryFloor {
 public:
  // bytesPerVersion may have a fraction: version k ends at the byte nearest k times it.
  MemoryFloor(double bytesPerVersion, std::size_t versions);

  // Copies every version's bytes once; returns the seconds that took.
  double copyOnce();

  const char* region() const { return region_.get(); }
  std::size_t regionSize() const { return size_; }
  const std::vector<char>& source() const { return source_; }

 private:
  std::vector<std::size_t> lengths_;  // per version, worked out before any copy is timed
  std::size_t size_ = 0;
  std::unique_ptr<char[]> region_;
  std::vector<char> source_;
};

}  // namespace ropebench::bench
