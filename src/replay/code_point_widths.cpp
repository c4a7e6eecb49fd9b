/*
 * Keeps the byte width of each code point of a text in blocks, so that a code point position turns
 * into a byte offset without reading the text. The blocks are nodes of a treap ordered by
 * position; they sit in one array, name each other by index, and carry code point and byte totals
 * for their subtrees. An edit is first tried inside one block, which changes only the totals on
 * the path to it. When that fails, the tree is split around the removed range and merged again
 * with blocks built from the new text. Indexes of removed blocks go to a free list that new blocks
 * draw from first.
 */
#include "replay/code_point_widths.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "replay/utf8.h"

namespace ropebench::replay {

CodePointWidths::CodePointWidths(std::string_view text) {
  root_ = build(text, 0);
}

CodePointWidths CodePointWidths::ascii(std::int64_t count) {
  CodePointWidths widths;
  widths.root_ = widths.build({}, count);
  return widths;
}

// The node's count and bytes are left stale, so a caller must run update once its widths and links
// are set. Adding to nodes_ may move the nodes, so callers take Node references only after this
// call.
CodePointWidths::Index CodePointWidths::newNode() {
  // xorshift64*: cheap, and the same every run.
  seed_ ^= seed_ >> 12;
  seed_ ^= seed_ << 25;
  seed_ ^= seed_ >> 27;
  const auto priority = std::uint32_t((seed_ * 0x2545F4914F6CDD1Dull) >> 32);
  Index n;
  if (!free_.empty()) {
    n = free_.back();
    free_.pop_back();
  } else {
    // Indexes are 32-bit: past that many blocks there is no room, as there would be no
    // memory.
    if (nodes_.size() >= std::size_t(std::numeric_limits<Index>::max())) throw std::bad_alloc();
    n = Index(nodes_.size());
    nodes_.emplace_back();
  }
  Node& node = nodes_[n];
  node.left = node.right = kNone;
  node.priority = priority;
  node.size = node.ownBytes = 0;
  return n;
}

// Reads the children's stored totals, so they must be right first: changes are carried from the
// bottom up.
void CodePointWidths::update(Index n) {
  Node& node = nodes_[n];
  node.count = node.size + countOf(node.left) + countOf(node.right);
  node.bytes = node.ownBytes + bytesOf(node.left) + bytesOf(node.right);
}

void CodePointWidths::updateSubtree(Index n) {
  if (n == kNone) return;
  updateSubtree(nodes_[n].left);
  updateSubtree(nodes_[n].right);
  update(n);
}

// Zero or less gives 0, and a position past the end gives the bytes of the whole text. With 10
// code points on the left and 5 in the block, position 12 adds the left side's bytes and then the
// block's first two widths.
std::int64_t CodePointWidths::byteOffset(std::int64_t codePoints) const {
  std::int64_t bytes = 0;
  Index n = root_;
  while (n != kNone && codePoints > 0) {
    const Node& node = nodes_[n];
    const std::int64_t before = countOf(node.left);
    if (codePoints <= before) {
      n = node.left;
      continue;
    }
    bytes += bytesOf(node.left);
    codePoints -= before;
    if (codePoints <= node.size) {
      for (std::int64_t i = 0; i < codePoints; ++i)
        bytes += node.widths[i];
      return bytes;
    }
    bytes += node.ownBytes;
    codePoints -= node.size;
    n = node.right;
  }
  return bytes;
}

// The first `count` code points go to `left`, the others to `right`.
void CodePointWidths::split(Index tree, std::int64_t count, Index& left, Index& right) {
  if (tree == kNone) {
    left = right = kNone;
    return;
  }
  const std::int64_t before = countOf(nodes_[tree].left);
  if (count <= before) {
    // The recursion writes to a local and not straight into the node's link, since newNode further
    // down may move the nodes.
    Index rest;
    split(nodes_[tree].left, count, left, rest);
    nodes_[tree].left = rest;
    right = tree;
    update(tree);
    return;
  }
  const std::int64_t inBlock = count - before;
  // A cut exactly at the block's end leaves the block whole, so the case below has at least one
  // code point on each side.
  if (inBlock >= nodes_[tree].size) {
    Index rest;
    split(nodes_[tree].right, inBlock - nodes_[tree].size, rest, right);
    nodes_[tree].right = rest;
    left = tree;
    update(tree);
    return;
  }
  // The cut falls inside this block: its tail becomes a block of its own, with a priority
  // of its own, merged in front of what lay to the right.
  const Index tail = newNode();
  Node& node = nodes_[tree];
  Node& cut = nodes_[tail];
  const auto kept = std::uint8_t(inBlock);
  cut.size = std::uint8_t(node.size - kept);
  std::memcpy(cut.widths, node.widths + kept, cut.size);
  std::uint8_t tailBytes = 0;
  for (int i = 0; i < cut.size; ++i)
    tailBytes = std::uint8_t(tailBytes + cut.widths[i]);
  cut.ownBytes = tailBytes;
  node.size = kept;
  node.ownBytes = std::uint8_t(node.ownBytes - tailBytes);
  const Index after = node.right;
  node.right = kNone;
  // The tail needs its totals before the merge, which returns it untouched when nothing lay to the
  // right.
  update(tail);
  update(tree);
  left = tree;
  right = merge(tail, after);
}

// Everything in `left` comes before everything in `right`. The root with the higher priority stays
// on top, so a parent never has a lower priority than its child.
CodePointWidths::Index CodePointWidths::merge(Index left, Index right) {
  if (left == kNone) return right;
  if (right == kNone) return left;
  if (nodes_[left].priority > nodes_[right].priority) {
    const Index merged = merge(nodes_[left].right, right);
    nodes_[left].right = merged;
    update(left);
    return left;
  }
  const Index merged = merge(left, nodes_[right].left);
  nodes_[right].left = merged;
  update(right);
  return right;
}

// Priorities 5, 9, 3 in text order: the second block pops the first and takes it as left child,
// the third becomes the second's right child, and the second is the root.
CodePointWidths::Index CodePointWidths::build(std::string_view text, std::int64_t ascii) {
  // A Cartesian tree of full blocks in one pass: the stack holds the right spine so far.
  std::vector<Index> spine;
  std::size_t at = 0;
  while (at < text.size() || ascii > 0) {
    const Index n = newNode();
    Node& node = nodes_[n];
    int bytes = 0;
    for (; node.size < kBlock && (at < text.size() || ascii > 0); ++node.size) {
      int width = 1;
      if (ascii > 0) {
        --ascii;
      } else {
        width = sequenceLength(static_cast<unsigned char>(text[at]));
        at += std::size_t(width);
      }
      node.widths[node.size] = std::uint8_t(width);
      bytes += width;
    }
    node.ownBytes = std::uint8_t(bytes);
    Index last = kNone;
    while (!spine.empty() && nodes_[spine.back()].priority < nodes_[n].priority) {
      last = spine.back();
      spine.pop_back();
    }
    nodes_[n].left = last;
    // This replaces the link to the popped block, which now hangs on the left of n.
    if (!spine.empty()) nodes_[spine.back()].right = n;
    spine.push_back(n);
  }
  if (spine.empty()) return kNone;
  // Links change until the last block is placed, so totals are computed once here.
  updateSubtree(spine.front());
  return spine.front();
}

void CodePointWidths::release(Index tree) {
  // Iterative: a removed range may be a long chain.
  std::vector<Index> pending;
  if (tree != kNone) pending.push_back(tree);
  while (!pending.empty()) {
    const Index n = pending.back();
    pending.pop_back();
    if (nodes_[n].left != kNone) pending.push_back(nodes_[n].left);
    if (nodes_[n].right != kNone) pending.push_back(nodes_[n].right);
    free_.push_back(n);
  }
}

// On false nothing has changed, `range` included, and the caller must take the general way.
bool CodePointWidths::replaceInBlock(std::int64_t at, std::int64_t removed,
                                     std::string_view inserted, ByteRange& range) {
  // A code point takes at most four bytes, so a longer text cannot fit a block and need not be
  // counted.
  if (inserted.size() > std::size_t(4 * kBlock)) return false;
  const std::int64_t added = countCodePoints(inserted);
  // The block holding code point `at` when some go; else the one that ends at `at`, so
  // that typing goes on at the end of the block it typed into (the first at 0).
  const bool removes = removed > 0;
  // With 10 code points on the left and `at` 10, a removal stays at this node, whose block starts
  // there, while an insertion goes left to the block that ends there.
  auto goesLeft = [removes](std::int64_t k, std::int64_t before) {
    return removes ? k < before : k <= before && before > 0;
  };
  std::int64_t k = at, bytesBefore = 0;
  Index n = root_;
  for (;;) {
    if (n == kNone) return false;
    const Node& node = nodes_[n];
    const std::int64_t before = countOf(node.left);
    if (goesLeft(k, before)) {
      n = node.left;
      continue;
    }
    k -= before;
    bytesBefore += bytesOf(node.left);
    if (removes ? k < node.size : k <= node.size) break;
    k -= node.size;
    bytesBefore += node.ownBytes;
    n = node.right;
  }
  Node& block = nodes_[n];
  const std::int64_t size = block.size;
  if (removed > size - k) return false;
  const std::int64_t newSize = size - removed + added;
  // A block is never left empty; removing its last code point goes through split instead.
  if (newSize < 1 || newSize > kBlock) return false;

  std::int64_t offsetBytes = 0, removedBytes = 0;
  for (std::int64_t i = 0; i < k; ++i)
    offsetBytes += block.widths[i];
  for (std::int64_t i = k; i < k + removed; ++i)
    removedBytes += block.widths[i];
  // Must follow the sum of the removed widths, which it may overwrite. With size 6, k 2, one
  // removed and three added, three widths move from index 3 to 5, leaving 2 to 4 for the new ones.
  std::memmove(block.widths + k + added, block.widths + k + removed,
               std::size_t(size - k - removed));
  std::int64_t put = k;
  for (std::size_t i = 0; i < inserted.size();) {
    const int width = sequenceLength(static_cast<unsigned char>(inserted[i]));
    block.widths[put++] = std::uint8_t(width);
    i += std::size_t(width);
  }
  block.size = std::uint8_t(newSize);
  block.ownBytes = std::uint8_t(block.ownBytes - removedBytes + std::int64_t(inserted.size()));

  // The counts of every subtree on the way down, the block's own included.
  const std::int64_t countChange = added - removed;
  const std::int64_t bytesChange = std::int64_t(inserted.size()) - removedBytes;
  k = at;
  // A second walk, because the first could not yet know that the edit fits. Each turn reads the
  // left child's count before that child is changed, so it takes the same path.
  for (Index m = root_;;) {
    Node& node = nodes_[m];
    node.count += countChange;
    node.bytes += bytesChange;
    if (m == n) break;
    const std::int64_t before = countOf(node.left);
    if (goesLeft(k, before)) {
      m = node.left;
    } else {
      // Leaving the counts of the left side as they are: only the path changed.
      k -= before + node.size;
      m = node.right;
    }
  }
  range = {bytesBefore + offsetBytes, removedBytes};
  return true;
}

CodePointWidths::ByteRange CodePointWidths::replace(std::int64_t at, std::int64_t removed,
                                                    std::string_view inserted) {
  ByteRange range{};
  if (replaceInBlock(at, removed, inserted, range)) return range;
  Index before, rest, gone = kNone, after = kNone;
  split(root_, at, before, rest);
  if (removed > 0) {
    split(rest, removed, gone, after);
  } else {
    after = rest;
  }
  // Offset and length in bytes of the removed text as it stood before the edit, read while the
  // pieces are still apart.
  range = {bytesOf(before), bytesOf(gone)};
  // Released before the build, so that new blocks can reuse these indexes.
  release(gone);
  root_ = merge(merge(before, build(inserted, 0)), after);
  return range;
}

}  // namespace ropebench::replay
