// The text an undo history's kept versions write: the bytes of leaf text that each version
// holds in storage no earlier version holds. With contiguous leaves and these exact shapes,
// an insert inside a shared leaf must write that leaf's whole text again: that is the floor
// of a rope whose leaves own their bytes. Leaves of pieces write only the typed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "rope/rope.h"

namespace ropebench::bench {

// Feed it the versions of one history in order, each still alive, so that no storage of
// an earlier version has been freed and handed to a later one.
class NewLeafText {
 public:
  // Bytes of leaf text in `version` whose storage no version added before holds.
  // Borrowed texts (the caller's own bytes, never copied) count as no new storage.
  std::size_t add(const Rope& version);

 private:
  std::unordered_set<const void*> seenNodes_;
  // For each buffer met, how far into it the bytes have been counted.
  std::unordered_map<const char*, std::int32_t> counted_;
};

}  // namespace ropebench::bench
