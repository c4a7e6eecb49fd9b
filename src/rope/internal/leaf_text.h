// Making the text of one leaf from pieces of another. A leaf that nobody else references
// is rewritten in place (its pooled buffer reused when it has room); a shared leaf is
// left alone and a new one is built.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "rope/internal/move_small.h"
#include "rope/internal/node_ref.h"
#include "rope/internal/text_bytes.h"

namespace ropebench {

// How a new leaf made from a shared one holds the old leaf's bytes. Where older versions
// stay, they keep the old leaf anyway, and pieces of it cost one small record. Where the
// old version goes right after the edit, the old leaf goes with it: a copy then costs less
// than pieces that would keep it alive, and its buffer comes back from the pool warm.
enum class OldBytes { AsPieces, Copied };

// A new leaf holding s: over s itself when it is Borrowable, else over a copy.
NodeRef leafOf(std::string_view s, Bytes bytes);

// Rewrites a leaf nobody else references to hold its first p bytes, then s, then (if
// keepTail) its bytes from p on.
void rewriteInPlace(Leaf* leaf, std::int32_t p, std::string_view s, bool keepTail, Bytes bytes);

// The same text as a leaf, in place when `leaf` is unshared, else new.
NodeRef rewriteLeaf(NodeRef leaf, std::int32_t p, std::string_view s, bool keepTail, Bytes bytes);

// A new leaf, with one reference, holding the text of `leaf` with s (not empty) written
// at `at`, the whole staying within 1024 bytes: the shape-keeping insert into a shared
// leaf. Over an empty leaf it is leafOf(s, bytes).
Leaf* newLeafWith(const Leaf* leaf, std::int32_t at, std::string_view s, Bytes bytes, OldBytes old);

// A new leaf holding bytes [from, to) of `leaf`: a narrower view of borrowed bytes,
// otherwise a copy.
NodeRef pieceOf(const Leaf* leaf, std::int32_t from, std::int32_t to);

// The text of `leaf` without bytes [p, p + count), not all of it: in place when `leaf` is
// unshared (a borrowed text that loses a prefix or a suffix only narrows its view), else
// a new leaf, again a narrower view where the bytes are borrowed.
NodeRef cutLeaf(NodeRef leaf, std::int32_t p, std::int32_t count, OldBytes old);

// One leaf holding first's text then second's. A side with empty text yields the other
// leaf itself; otherwise an unshared side is extended in place where it can be.
NodeRef mergeLeaves(NodeRef first, NodeRef second);

}  // namespace ropebench
