// A range of address space with nothing behind it: views into it stand for texts of
// gigabytes without the memory, and any read through them faults, which shows that the
// code under test refused or passed on the text without touching it.
#pragma once

#include <sys/mman.h>

#include <cstddef>

namespace ropebench::test_support {

class ReservedAddressSpace {
 public:
  explicit ReservedAddressSpace(std::size_t size) : size_(size) {
    base_ = ::mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~ReservedAddressSpace() {
    if (base_ != MAP_FAILED) ::munmap(base_, size_);
  }
  ReservedAddressSpace(const ReservedAddressSpace&) = delete;
  ReservedAddressSpace& operator=(const ReservedAddressSpace&) = delete;

  // nullptr when the range could not be reserved.
  const char* bytes() const { return base_ == MAP_FAILED ? nullptr : static_cast<char*>(base_); }

 private:
  std::size_t size_;
  void* base_;
};

}  // namespace ropebench::test_support
