// The project's rope as an editor that takes one insertion or deletion at a time, in the
// two ways a caller can hold it. The comparison and the scaling benchmarks use the same two, so
// their rows mean the same thing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "rope/rope.h"

namespace ropebench::bench {

inline std::string renderRope(const Rope& rope) {
  std::string document;
  for (std::string_view piece : flatten(rope))
    document.append(piece);
  return document;
}

// As the program replays: each insert hands the rope over, so nodes that only the
// replaced version owns may be updated in place.
class HandedOverRope {
 public:
  void insert(std::int32_t position, std::string_view text) {
    rope_ = ropebench::insertBorrowed(std::move(rope_), position, text);
  }
  void erase(std::int32_t position, std::int32_t length) {
    rope_ = ropebench::erase(std::move(rope_), position, length);
  }
  const Rope& rope() const { return rope_; }

 private:
  Rope rope_ = emptyRope();
};

// The old version stays referenced until insert returns and is dropped only then, so
// every insert copies its whole path, as in an implementation without in-place reuse.
class PathCopiedRope {
 public:
  void insert(std::int32_t position, std::string_view text) {
    Rope next = ropebench::insertBorrowed(rope_, position, text);
    rope_ = std::move(next);
  }
  void erase(std::int32_t position, std::int32_t length) {
    Rope next = ropebench::erase(rope_, position, length);
    rope_ = std::move(next);
  }
  const Rope& rope() const { return rope_; }

 private:
  Rope rope_ = emptyRope();
};

}  // namespace ropebench::bench
