// Making the text of one leaf from pieces of another. A leaf that nobody else references
// is rewritten in place (its pooled buffer reused when it has room); a shared leaf is
// left alone and a new one is built.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "rope/memory.h"
#include "rope/node_ref.h"

namespace ropebench {

// How inserted bytes may be kept: Borrowable bytes outlive every rope and may become a
// leaf's text as they are; Copied bytes belong to another leaf and are copied.
enum class Bytes : bool { Copied, Borrowable };

// Rewrites a leaf nobody else references to hold its first p bytes, then s, then (if
// keepTail) its bytes from p on.
void rewriteInPlace(Leaf* leaf, std::int32_t p, std::string_view s, bool keepTail, Bytes bytes);

// The same text as a leaf, in place when `leaf` is unshared, else new.
NodeRef rewriteLeaf(NodeRef leaf, std::int32_t p, std::string_view s, bool keepTail, Bytes bytes);

// A new leaf, with one reference, holding the text of `leaf` with s (not empty) written
// at `at`, the whole staying within 1024 bytes: the shape-keeping insert into a shared
// leaf. Over an empty leaf it borrows s itself.
Leaf* newLeafWith(const Leaf* leaf, std::int32_t at, std::string_view s);

// A new leaf holding bytes [from, to) of `leaf`: a narrower view of borrowed bytes,
// otherwise a copy.
NodeRef pieceOf(const Leaf* leaf, std::int32_t from, std::int32_t to);

// One leaf holding first's text then second's. A side with empty text yields the other
// leaf itself; otherwise an unshared side is extended in place where it can be.
NodeRef mergeLeaves(NodeRef first, NodeRef second);

// Copies up to 16 bytes with at most four moves, the way small copies are done inline:
// two overlapping pieces cover every length of their range. Most inserts are one to
// three bytes.
inline void copySmall(char* to, const char* from, std::int32_t m) {
  if (m >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + m - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + m - 8, &tail, 8);
  } else if (m >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + m - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + m - 4, &tail, 4);
  } else if (m >= 2) {
    std::uint16_t head, tail;
    std::memcpy(&head, from, 2);
    std::memcpy(&tail, from + m - 2, 2);
    std::memcpy(to, &head, 2);
    std::memcpy(to + m - 2, &tail, 2);
  } else if (m == 1) {
    *to = *from;
  }
}

// Writes s at `at` into a leaf only this insert can see, whose text stays within 1024 bytes.
[[gnu::always_inline]] inline void writeIntoLeaf(Leaf* leaf, std::int32_t at, std::string_view s) {
  const std::int32_t n = leaf->length;
  const std::int32_t m = std::int32_t(s.size());
  if (n + m > textCapacity(leaf->store())) {
    rewriteInPlace(leaf, at, s, true, Bytes::Borrowable);
    return;
  }
  char* bytes = leaf->bytes;
  if (at < n) std::memmove(bytes + at + m, bytes + at, std::size_t(n - at));
  if (m <= 16) {
    copySmall(bytes + at, s.data(), m);
  } else {
    std::memcpy(bytes + at, s.data(), s.size());
  }
  leaf->length = n + m;
}

}  // namespace ropebench
