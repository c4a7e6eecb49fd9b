// The table of subtree summaries (summary_cache.h): open addressing on the node address,
// linear probing, deletion by shifting the run back, so that no tombstones pile up while
// the edits forget nodes.
#include "rope/internal/summary_cache.h"

#include <cassert>
#include <utility>
#include <vector>

#include "rope/internal/path_stack.h"

namespace ropebench {

namespace {

struct Slot {
  const Node* node = nullptr;
  TextSummary summary;
};

class SummaryTable {
 public:
  const TextSummary* find(const Node* node) const {
    if (!node->summarized()) return nullptr;
    for (std::size_t i = home(node);; i = next(i)) {
      if (slots_[i].node == node) return &slots_[i].summary;
      if (slots_[i].node == nullptr) return nullptr;
    }
  }

  // Not for the immortal empty leaf, which is never written: it is counted afresh.
  void insert(const Node* node, const TextSummary& summary) {
    if (node->header >= Node::kImmortal) return;
    const_cast<Node*>(node)->header |= Node::kSummarized;  // a cache mark, like the count
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    std::size_t i = home(node);
    while (slots_[i].node != nullptr && slots_[i].node != node)
      i = next(i);
    if (slots_[i].node == nullptr) ++used_;
    slots_[i] = {node, summary};
  }

  void erase(const Node* node) {
    ++forgets_;
    if (!node->summarized()) return;
    const_cast<Node*>(node)->header &= ~Node::kSummarized;
    if (!indexes_.empty() && node->kind() == NodeKind::Leaf) [[unlikely]]
      eraseIndex(node);
    std::size_t i = home(node);
    while (slots_[i].node != node) {
      if (slots_[i].node == nullptr) return;
      i = next(i);
    }
    // Shift back every later entry of the run that may sit at the freed slot.
    for (std::size_t j = next(i);; j = next(j)) {
      if (slots_[j].node == nullptr) break;
      const std::size_t h = home(slots_[j].node);
      // Entry j may move to i when its home does not lie in (i, j] cyclically.
      const bool stays = i <= j ? (h > i && h <= j) : (h > i || h <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i].node = nullptr;
    --used_;
  }

 private:
  std::size_t home(const Node* node) const {
    const auto key = reinterpret_cast<std::uintptr_t>(node) >> 3;
    return std::size_t((key * 0x9E3779B97F4A7C15u) >> shift_);
  }
  std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = old.empty() ? 1024 : old.size() * 2;
    slots_.assign(size, Slot{});
    shift_ = 64 - __builtin_ctzll(size);
    used_ = 0;
    // Only the slots move: the nodes, other threads' among them, already carry their mark,
    // and their header words hold the reference counts that their own threads change.
    for (const Slot& s : old) {
      if (s.node == nullptr) continue;
      std::size_t i = home(s.node);
      while (slots_[i].node != nullptr)
        i = next(i);
      slots_[i] = s;
      ++used_;
    }
  }

  // Out of line, so that the erase stays small enough to inline where it is hot.
  [[gnu::noinline]] void eraseIndex(const Node* leaf) { indexes_.erase(leaf); }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;

 public:
  std::unordered_map<const Node*, LeafIndex> indexes_;  // few: long leaves asked inside
  std::uint64_t forgets_ = 0;                           // nodes forgotten, found or not

 private:
  int shift_ = 64;
};

// Never destroyed (the lock has nothing to destroy): nodes of ropes in static storage may be
// freed after every destructor ran.
constinit SummaryLock tableLock;
SummaryTable& table = *new SummaryTable;

}  // namespace

void forgetSummaryLocked(const Node* node) {
  const std::lock_guard<SummaryLock> hold(tableLock);
  table.erase(node);
}

void forgetSummariesOnWay(const Node* node, std::int32_t position) {
  if (!summariesKept.load(std::memory_order_relaxed)) return;
  const std::lock_guard<SummaryLock> hold(tableLock);
  for (;;) {
    table.erase(node);
    if (node->kind() == NodeKind::Branch) {
      const Branch* b = asBranch(node);
      const bool left = position < b->leftLength;
      if (!left) position -= b->leftLength;
      node = left ? b->left : b->right;
    } else if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
    } else {
      return;
    }
  }
}

void forgetSummariesOnPath(Node* const* levels, std::size_t count, const Node* last) {
  if (!summariesKept.load(std::memory_order_relaxed)) return;
  const std::lock_guard<SummaryLock> hold(tableLock);
  for (std::size_t i = 0; i < count; ++i)
    table.erase(untagged(levels[i]));
  if (last != nullptr) table.erase(last);
}

std::unique_lock<SummaryLock> lockSummaries() {
  return std::unique_lock<SummaryLock>(tableLock);
}

std::uint64_t summaryForgets() {
  summariesKept.store(true, std::memory_order_relaxed);  // every forget counts from now on
  return table.forgets_;
}

const TextSummary* keptSummary(const Node* node) {
  return table.find(node);
}

const LeafIndex* keptLeafIndex(const Node* leaf) {
  if (!leaf->summarized()) return nullptr;
  const auto at = table.indexes_.find(leaf);
  return at == table.indexes_.end() ? nullptr : &at->second;
}

const LeafIndex& keepLeafIndex(const Node* leaf, LeafIndex index) {
  assert(leaf->summarized());
  return table.indexes_.insert_or_assign(leaf, std::move(index)).first->second;
}

void keepSummary(const Node* node, const TextSummary& summary) {
  summariesKept.store(true, std::memory_order_relaxed);
  table.insert(node, summary);
}

}  // namespace ropebench
