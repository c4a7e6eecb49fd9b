#include "replay/code_point_widths.h"

#include <limits>
#include <stdexcept>

#include "replay/utf8.h"

namespace ropebench::replay {

CodePointWidths::CodePointWidths(std::string_view text) {
  root_ = build(text);
}

CodePointWidths CodePointWidths::ascii(std::int64_t count) {
  CodePointWidths widths;
  widths.root_ = widths.buildUniform(count);
  return widths;
}

CodePointWidths::Index CodePointWidths::newNode(std::uint8_t width) {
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
    if (nodes_.size() >= std::size_t(std::numeric_limits<Index>::max()))
      throw std::length_error("too many code points");
    n = Index(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n] = Node{kNone, kNone, priority, width, 1, width};
  return n;
}

void CodePointWidths::update(Index n) {
  Node& node = nodes_[n];
  node.count = 1 + countOf(node.left) + countOf(node.right);
  node.bytes = node.width + bytesOf(node.left) + bytesOf(node.right);
}

void CodePointWidths::updateSubtree(Index n) {
  if (n == kNone) return;
  updateSubtree(nodes_[n].left);
  updateSubtree(nodes_[n].right);
  update(n);
}

std::int64_t CodePointWidths::byteOffset(std::int64_t codePoints) const {
  std::int64_t bytes = 0;
  Index n = root_;
  while (codePoints > 0) {
    const Node& node = nodes_[n];
    const std::int64_t before = countOf(node.left);
    if (codePoints <= before) {
      n = node.left;
    } else {
      bytes += bytesOf(node.left) + node.width;
      codePoints -= before + 1;
      n = node.right;
    }
  }
  return bytes;
}

void CodePointWidths::split(Index tree, std::int64_t count, Index& left, Index& right) {
  if (tree == kNone) {
    left = right = kNone;
    return;
  }
  Node& node = nodes_[tree];
  const std::int64_t before = countOf(node.left);
  if (count <= before) {
    Index rest;
    split(node.left, count, left, rest);
    nodes_[tree].left = rest;
    right = tree;
  } else {
    Index rest;
    split(node.right, count - before - 1, rest, right);
    nodes_[tree].right = rest;
    left = tree;
  }
  update(tree);
}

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

CodePointWidths::Index CodePointWidths::buildFromWidths(const std::uint8_t* widths,
                                                        std::int64_t count) {
  // A Cartesian tree in one pass: the stack holds the right spine built so far.
  std::vector<Index> spine;
  for (std::int64_t i = 0; i < count; ++i) {
    const Index n = newNode(widths ? widths[i] : 1);
    Index last = kNone;
    while (!spine.empty() && nodes_[spine.back()].priority < nodes_[n].priority) {
      last = spine.back();
      spine.pop_back();
    }
    nodes_[n].left = last;
    if (!spine.empty()) nodes_[spine.back()].right = n;
    spine.push_back(n);
  }
  if (spine.empty()) return kNone;
  updateSubtree(spine.front());
  return spine.front();
}

std::int64_t CodePointWidths::insertOne(std::int64_t at, std::uint8_t width) {
  const Index n = newNode(width);
  const std::uint32_t priority = nodes_[n].priority;
  // Down to where the new node's priority puts it, counting it into every subtree it
  // joins on the way; there the subtree splits into its two children.
  std::int64_t bytesBefore = 0;
  Index* link = &root_;
  while (*link != kNone && nodes_[*link].priority >= priority) {
    Node& node = nodes_[*link];
    node.count += 1;
    node.bytes += width;
    const std::int64_t before = countOf(node.left);
    if (at <= before) {
      link = &node.left;
    } else {
      bytesBefore += bytesOf(node.left) + node.width;
      at -= before + 1;
      link = &node.right;
    }
  }
  Index left, right;
  split(*link, at, left, right);
  bytesBefore += bytesOf(left);
  nodes_[n].left = left;
  nodes_[n].right = right;
  update(n);
  *link = n;
  return bytesBefore;
}

CodePointWidths::Index CodePointWidths::build(std::string_view text) {
  if (text.empty()) return kNone;
  const int first = sequenceLength(static_cast<unsigned char>(text[0]));
  if (text.size() == std::size_t(first)) return newNode(std::uint8_t(first));
  std::vector<std::uint8_t> widths;
  widths.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const int length = sequenceLength(static_cast<unsigned char>(text[i]));
    widths.push_back(std::uint8_t(length));
    i += std::size_t(length);
  }
  return buildFromWidths(widths.data(), std::int64_t(widths.size()));
}

CodePointWidths::Index CodePointWidths::buildUniform(std::int64_t count) {
  return buildFromWidths(nullptr, count);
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

CodePointWidths::ByteRange CodePointWidths::replace(std::int64_t at, std::int64_t removed,
                                                    std::string_view inserted) {
  if (removed == 0 && !inserted.empty()) {
    const int width = sequenceLength(static_cast<unsigned char>(inserted[0]));
    if (inserted.size() == std::size_t(width)) return {insertOne(at, std::uint8_t(width)), 0};
  }
  Index before, rest, gone = kNone, after = kNone;
  split(root_, at, before, rest);
  if (removed > 0) {
    split(rest, removed, gone, after);
  } else {
    after = rest;
  }
  const ByteRange range{bytesOf(before), bytesOf(gone)};
  release(gone);
  root_ = merge(merge(before, build(inserted)), after);
  return range;
}

}  // namespace ropebench::replay
