// The levels visited by one descent, root first. Ropes built by the balancing rules stay
// shallow (29 levels for the largest trace), so the stack lives in the caller's frame
// and only spills to the heap for a pathological rope.
#pragma once

#include <cstddef>
#include <memory>

#include "rope/node.h"

namespace ropebench {

struct PathLevel {
  Node* node;     // a Unary or Branch
  bool wentLeft;  // for a Branch: the descent took its left child
  bool unique;    // only this descent can see the node: it may be changed in place
};

class PathStack {
 public:
  PathStack() = default;
  PathStack(const PathStack&) = delete;
  PathStack& operator=(const PathStack&) = delete;

  void push(PathLevel level) {
    if (size_ == capacity_) grow();
    levels_[size_++] = level;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  PathLevel& operator[](std::size_t i) { return levels_[i]; }
  PathLevel& top() { return levels_[size_ - 1]; }

 private:
  void grow() {
    auto larger = std::make_unique<PathLevel[]>(capacity_ * 2);
    for (std::size_t i = 0; i < size_; ++i)
      larger[i] = levels_[i];
    spilled_ = std::move(larger);
    levels_ = spilled_.get();
    capacity_ *= 2;
  }

  static constexpr std::size_t kInline = 64;
  PathLevel inline_[kInline];
  PathLevel* levels_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInline;
  std::unique_ptr<PathLevel[]> spilled_;
};

}  // namespace ropebench
