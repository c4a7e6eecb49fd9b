// The counts of subtrees (text_summary.h), kept beside the tree: nodes hold none, so a table
// keyed by node address remembers each summary once a query has computed it. Nodes of a
// rope that anybody else references never change, and a summary stays right for as long as
// its node does; the places that change a node where it lies or free it say so here:
//
//  - freeing a node (nodes.cpp): its address may come back as another node;
//  - a general edit, which rewrites the nodes on its way down: forgetSummariesOnWay before
//    it starts (every node off the way stays as it is, or is freed, or is a leaf merged);
//  - a leaf merge (leaf_text.h), which extends an unshared side in place;
//  - an edit that copies a shared path, which updates the unique levels above it;
//  - a finger naming a leaf (finger.h): from then on its leaf's text and the leftLengths on
//    its way change with every keystroke, without a word; queries never remember a summary
//    of a node on a live finger's way, and its own counts live in the finger (finger_lines.h).
//
// One table for every thread, behind a lock: a rope may be handed to another thread, and
// whatever frees or writes its nodes there must reach the summaries that this thread keeps.
// Until the first query nothing is kept, and each place above costs one test. A node with a
// summary in the table carries Node::kSummarized, so that forgetting a node without one
// (most of them: no query keeps the nodes on a finger's way) and asking for one the table
// does not hold cost a test of its header, not a probe of the table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rope/internal/node.h"
#include "rope/internal/text_summary.h"

namespace ropebench {

// Set for good by the first summary kept.
inline std::atomic<bool> summariesKept{false};

void forgetSummaryLocked(const Node* node);
inline void forgetSummary(const Node* node) {
  if (summariesKept.load(std::memory_order_relaxed)) [[unlikely]]
    forgetSummaryLocked(node);
}
// The nodes the general edit of a tree at `position` descends through (as its descent
// goes: left where position < leftLength) and the leaf it ends at.
void forgetSummariesOnWay(const Node* root, std::int32_t position);
// The nodes of the first `count` tagged path entries (path_stack.h), and `last` if not null.
void forgetSummariesOnPath(Node* const* levels, std::size_t count, const Node* last);

// The table's lock. Held for a few dozen instructions at a time, taken on every forget of a
// freed node once queries ran and by every query out of line: a spin on one flag, which
// costs one exchange and one store uncontended, against a mutex's two calls; a waiter
// yields its time slice while a query on another thread summarizes a subtree.
class SummaryLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed))
        std::this_thread::yield();
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// The table itself, for the queries, which hold the lock while they read and fill it.
std::unique_lock<SummaryLock> lockSummaries();
const TextSummary* keptSummary(const Node* node);
// How many times a node was forgotten so far: every change of a rope without a finger
// (which changes its own leaf and way unseen) forgets a node of it first, so an answer
// about such a rope holds while the count and its root stay as they were. Asking turns the
// hooks on, as keeping a summary does: a rope of one leaf keeps none.
std::uint64_t summaryForgets();
void keepSummary(const Node* node, const TextSummary& summary);

// A long leaf (one long inserted text) is counted in spans as well, so that a query inside it
// reads at most one span of its bytes, not all of them: index[j] is the summary of the leaf's
// text [0, j * kIndexSpan) standing alone (text_counts.cpp). Kept beside the leaf's summary
// and forgotten with it; the lock held for both.
inline constexpr std::int32_t kIndexSpan = 1024;
inline bool indexedLength(std::int32_t length) {
  return length > 2 * kIndexSpan;
}
using LeafIndex = std::vector<TextSummary>;
const LeafIndex* keptLeafIndex(const Node* leaf);
// For a leaf whose summary is kept (its mark is what says there is an index to forget).
const LeafIndex& keepLeafIndex(const Node* leaf, LeafIndex index);

}  // namespace ropebench
