#include "measures/memory_floor.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace ropebench::bench {

MemoryFloor::MemoryFloor(double bytesPerVersion, std::size_t versions) {
  const double perVersion = bytesPerVersion > 0 ? bytesPerVersion : 0;
  lengths_.reserve(versions);
  std::size_t longest = 0;
  for (std::size_t version = 1; version <= versions; ++version) {
    const auto end =
        static_cast<std::size_t>(std::llround(perVersion * static_cast<double>(version)));
    lengths_.push_back(end - size_);
    if (end - size_ > longest) longest = end - size_;
    size_ = end;
  }
  region_.reset(new char[size_ ? size_ : 1]);
  // Never empty, so that even a copy of no bytes has a source to name.
  source_.resize(longest ? longest : 1);
  for (std::size_t i = 0; i < source_.size(); ++i) {
    source_[i] = static_cast<char>('a' + i % 26);
  }
  // Every page mapped now, so that no timed copy pays a page fault.
  std::memset(region_.get(), 0, size_);
}

double MemoryFloor::copyOnce() {
  char* to = region_.get();
  const char* source = source_.data();
  const auto start = std::chrono::steady_clock::now();
  for (const std::size_t length : lengths_) {
    std::memcpy(to, source, length);
    to += length;
  }
  // The compiler may not drop copies into memory it cannot see read.
  asm volatile("" : : "r"(region_.get()) : "memory");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace ropebench::bench
