// Looking at a finished rope from outside: how deep its leaves lie, and a fingerprint of
// its document that needs no allocation (so a fresh process can check what it timed
// without touching the heap before its next timed replay).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rope/rope.h"

namespace ropebench::bench {

struct LeafDepths {
  std::size_t leaves = 0;
  int deepest = 0;  // nodes above the deepest leaf: a lone leaf has depth 0
  double mean = 0;  // over leaves, each leaf counted once
};

LeafDepths leafDepths(const Rope& rope);

// FNV-1a over the bytes, in document order, and their count.
struct Fingerprint {
  std::uint64_t hash = 14695981039346656037ull;
  std::size_t length = 0;

  void add(std::string_view bytes) {
    for (char c : bytes) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    length += bytes.size();
  }
  bool operator==(const Fingerprint&) const = default;
};

Fingerprint fingerprint(const Rope& rope);
Fingerprint fingerprint(std::string_view document);

}  // namespace ropebench::bench
