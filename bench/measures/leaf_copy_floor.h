// The leaf-copy floor of an undo history: the bytes of leaf text that each kept version
// holds in storage of its own, which no earlier version holds. With contiguous leaves and
// these exact shapes, an insert inside a shared leaf must write that leaf's whole text
// again, so no implementation of the same shapes writes fewer text bytes per version.
#pragma once

#include <cstddef>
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
  std::unordered_set<const char*> seenTexts_;
};

}  // namespace ropebench::bench
