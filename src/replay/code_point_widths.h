// The byte widths of an evolving document's code points, in document order, so that a
// position counted in code points turns into one counted in bytes in O(log n). The
// document itself is not kept: a replay's positions need only the widths.
//
// An implicit treap of blocks: each node holds the widths of up to kBlock consecutive code
// points, a byte each, and its subtree's code-point and byte counts; blocks are ordered by
// position (no keys stored). So a document costs about a byte and a half per code point,
// not a node per code point. An edit inside one block with room is done in place, along
// one descent; others split the treap at the edit, cutting blocks, and merge it again.
// Priorities come from a fixed seed, so a sequence of edits always builds the same tree.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ropebench::replay {

class CodePointWidths {
 public:
  // The document `text` (valid UTF-8) holds to begin with.
  explicit CodePointWidths(std::string_view text);
  // A document of `count` one-byte code points: an all-ASCII document, whatever its text.
  static CodePointWidths ascii(std::int64_t count);

  std::int64_t codePoints() const { return countOf(root_); }
  std::int64_t bytes() const { return bytesOf(root_); }

  // The bytes of the first `codePoints` code points (0 to codePoints()).
  std::int64_t byteOffset(std::int64_t codePoints) const;

  struct ByteRange {
    std::int64_t position;
    std::int64_t length;
  };
  // Code points [at, at + removed) replaced by `inserted` (valid UTF-8); the range lies
  // inside the document. Returns where the removed code points lay, in bytes.
  ByteRange replace(std::int64_t at, std::int64_t removed, std::string_view inserted);

  // Nodes in use, for tests of the memory a document takes.
  std::size_t blocks() const { return nodes_.size() - free_.size(); }

 private:
  using Index = std::int32_t;
  static constexpr Index kNone = -1;
  // 80 bytes a node with the counts below.
  static constexpr int kBlock = 50;
  struct Node {
    Index left = kNone, right = kNone;
    std::uint32_t priority = 0;
    std::uint8_t size = 0;      // code points in this block
    std::uint8_t ownBytes = 0;  // their bytes (at most 4 * kBlock)
    std::uint8_t widths[kBlock];
    std::int64_t count = 0;  // code points in the subtree
    std::int64_t bytes = 0;  // bytes in the subtree
  };

  CodePointWidths() = default;
  std::int64_t countOf(Index n) const { return n == kNone ? 0 : nodes_[n].count; }
  std::int64_t bytesOf(Index n) const { return n == kNone ? 0 : nodes_[n].bytes; }
  // A block of the widths of `text`'s first code points, kBlock at most; `used` is
  // set to the bytes they take. A null `text` stands for one-byte code points, `ascii` of them.
  Index newBlock(std::string_view text, std::int64_t ascii, std::size_t& used);
  Index newNode();
  void update(Index n);
  void updateSubtree(Index n);
  // The first `count` code points of `tree` and the rest; a block the cut falls inside
  // is cut in two.
  void split(Index tree, std::int64_t count, Index& left, Index& right);
  Index merge(Index left, Index right);
  // The edit done in place when it lies in one block that keeps between 1 and kBlock
  // code points. Returns false, having changed nothing, otherwise.
  bool replaceInBlock(std::int64_t at, std::int64_t removed, std::string_view inserted,
                      ByteRange& range);
  Index build(std::string_view text, std::int64_t ascii);
  void release(Index tree);

  std::vector<Node> nodes_;
  std::vector<Index> free_;
  Index root_ = kNone;
  std::uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace ropebench::replay
