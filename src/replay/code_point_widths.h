// The byte widths of an evolving document's code points, in document order, so that a
// position counted in code points turns into one counted in bytes in O(log n). The
// document itself is not kept: a replay's positions need only the widths.
//
// An implicit treap: one node per code point, ordered by position (no keys stored), each
// node holding its subtree's code-point and byte counts. Priorities come from a fixed
// seed, so a sequence of edits always builds the same tree.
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

 private:
  using Index = std::int32_t;
  static constexpr Index kNone = -1;
  struct Node {
    Index left = kNone, right = kNone;
    std::uint32_t priority = 0;
    std::uint8_t width = 0;
    std::int64_t count = 0;  // code points in the subtree
    std::int64_t bytes = 0;  // bytes in the subtree
  };

  CodePointWidths() = default;
  std::int64_t countOf(Index n) const { return n == kNone ? 0 : nodes_[n].count; }
  std::int64_t bytesOf(Index n) const { return n == kNone ? 0 : nodes_[n].bytes; }
  Index newNode(std::uint8_t width);
  void update(Index n);
  void updateSubtree(Index n);
  // The first `count` code points of `tree` and the rest.
  void split(Index tree, std::int64_t count, Index& left, Index& right);
  Index merge(Index left, Index right);
  // The common typed character: one descent, no merges. Returns the bytes before it.
  std::int64_t insertOne(std::int64_t at, std::uint8_t width);
  Index build(std::string_view text);
  Index buildUniform(std::int64_t count);
  Index buildFromWidths(const std::uint8_t* widths, std::int64_t count);
  void release(Index tree);

  std::vector<Node> nodes_;
  std::vector<Index> free_;
  Index root_ = kNone;
  std::uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace ropebench::replay
