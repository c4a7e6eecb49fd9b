// Walking a whole history the way its replay does: each patch's deletion, then its
// insertion, the empty ones skipped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "traces/history.h"

namespace ropebench::bench {

// Calls erase(position, deleted) and insert(position, text) for each of the first
// `patchLimit` patches, in table order, leaving out a deletion of nothing and an insertion
// of nothing.
template <class Erase, class Insert>
inline void forEachPatch(const History& history, std::size_t patchLimit, Erase&& erase,
                         Insert&& insert) {
  const std::size_t end = std::min(patchLimit, history.size());
  for (std::size_t i = 0; i < end; ++i) {
    const Patch patch = history.patch(i);
    if (patch.deleted != 0) erase(patch.position, patch.deleted);
    if (!patch.text.empty()) insert(patch.position, patch.text);
  }
}

template <class Erase, class Insert>
inline void forEachPatch(const History& history, Erase&& erase, Insert&& insert) {
  forEachPatch(history, history.size(), erase, insert);
}

}  // namespace ropebench::bench
