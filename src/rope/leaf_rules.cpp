// The leaf rules (leaf_rules.h): rows 1 to 8, tried in order, for a leaf that receives
// an inserted text.
#include "rope/leaf_rules.h"

#include "rope/checked.h"
#include "rope/leaf_size.h"
#include "rope/leaf_text.h"
#include "rope/nodes.h"
#include "rope/rule_counts.h"

namespace ropebench {

namespace {

InsertResult sameShape(NodeRef n) {
  return InsertResult::node(Mode::SameShape, std::move(n));
}
}  // namespace

// Picks the first row whose result keeps within MaxLeafLength, trying one leaf, then two, then
// three. A p at or beyond either end never splits the leaf. For a limit of 12, n = 10 and m = 5, p
// = 3 gives Row6 with leaves of 8 and 7 bytes, and p = 8 gives Row7 with leaves of 8 and 7.
InsertResult insertIntoLeaf(NodeRef leaf, std::string_view s, std::int32_t p) {
  // Points into the node that leaf holds, so t must not be read once leaf has been moved into
  // rewriteLeaf.
  const Leaf* t = asLeaf(leaf.get());
  const std::int32_t n = t->length;
  const std::int32_t m = std::int32_t(s.size());
  const bool fits = checkedAdd(n, m) <= MaxLeafLength;
  if (p <= 0) {
    if (fits) {
      countRule(Rule::Row1);
      return sameShape(rewriteLeaf(std::move(leaf), 0, s, true, Bytes::Borrowable));
    }
    countRule(Rule::Row2);
    return InsertResult::leafPair(makeBorrowedLeaf(s), std::move(leaf));
  }
  if (p >= n) {
    if (fits) {
      countRule(Rule::Row3);
      return sameShape(rewriteLeaf(std::move(leaf), n, s, true, Bytes::Borrowable));
    }
    countRule(Rule::Row4);
    return InsertResult::leafPair(std::move(leaf), makeBorrowedLeaf(s));
  }
  if (fits) {
    countRule(Rule::Row5);
    return sameShape(rewriteLeaf(std::move(leaf), p, s, true, Bytes::Borrowable));
  }
  if (checkedAdd(p, m) <= MaxLeafLength) {
    countRule(Rule::Row6);
    // Taken first, while t still has the bytes from p on, since the rewrite below ends its leaf
    // after s.
    NodeRef b = pieceOf(t, p, n);
    return InsertResult::leafPair(rewriteLeaf(std::move(leaf), p, s, false, Bytes::Borrowable),
                                  std::move(b));
  }
  if (checkedAdd(n - p, m) <= MaxLeafLength) {
    countRule(Rule::Row7);
    // The new leaf joins s to the old tail, so it must be built before the cut at p drops that
    // tail.
    NodeRef sb = makeOwnedLeaf(s, t->text().substr(std::size_t(p)));
    return InsertResult::leafPair(rewriteLeaf(std::move(leaf), p, {}, false, Bytes::Copied),
                                  std::move(sb));
  }
  // Neither side has room for s, so it gets a leaf of its own between the two halves.
  countRule(Rule::Row8);
  NodeRef b = pieceOf(t, p, n);
  NodeRef a = rewriteLeaf(std::move(leaf), p, {}, false, Bytes::Copied);
  return InsertResult::triple(std::move(a), makeBorrowedLeaf(s), std::move(b));
}

InsertResult eraseFromLeaf(NodeRef leaf, std::int32_t p, std::int32_t count) {
  if (count == asLeaf(leaf.get())->length) {
    countRule(Rule::E1);
    leaf = NodeRef();  // freed before the empty leaf is made, so a failure loses nothing
    return InsertResult::node(Mode::Emptied, makeBorrowedLeaf({}));
  }
  countRule(Rule::E2);
  return sameShape(cutLeaf(std::move(leaf), p, count));
}

}  // namespace ropebench
