// What the allocation-failure and ownership tests compare before and after: the nodes,
// pooled text buffers and heap texts this thread holds, and every node's reference count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "memory/memory.h"
#include "rope/node_view.h"

namespace ropebench::test_support {

// Sanitizer builds that bypass the pools take every block from the system, so a request
// to the system stands for every allocation there.
#if ROPEBENCH_POOL_BYPASS
inline constexpr bool kEveryBlockFromTheSystem = true;
#else
inline constexpr bool kEveryBlockFromTheSystem = false;
#endif

struct Live {
  std::size_t nodes, buffers, heapTexts;
  bool operator==(const Live&) const = default;
};
inline Live live() {
  return {liveNodes(), liveTextBuffers(), liveHeapTexts()};
}
inline void PrintTo(const Live& l, std::ostream* out) {
  *out << l.nodes << " nodes, " << l.buffers << " buffers, " << l.heapTexts << " heap texts";
}

// Every node's reference count, in preorder.
inline void collectCounts(const Node* node, std::vector<std::uint32_t>& counts) {
  forEachNode(node, [&](const Node& n, int) { counts.push_back(n.refs()); });
}

}  // namespace ropebench::test_support
