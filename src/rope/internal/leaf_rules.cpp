// The leaf rules (leaf_rules.h): rows 1 to 8, tried in order, for a leaf that receives
// an inserted text.
#include "rope/internal/leaf_rules.h"

#include "rope/internal/checked.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/nodes.h"
#include "rope/internal/piece_text.h"
#include "rope/internal/rules.h"

namespace ropebench {

namespace {

EditResult sameShape(NodeRef n) {
  return EditResult::node(Mode::SameShape, std::move(n));
}
}  // namespace

// Consumes the leaf and gives back one node when n + m fits, else a pair or a triple in document
// order. A p below 0 acts as 0, one past n as n.
EditResult insertIntoLeaf(NodeRef leaf, std::string_view s, std::int32_t p, Bytes bytes) {
  const Leaf* t = asLeaf(leaf.get());
  const std::int32_t n = t->length;
  const std::int32_t m = std::int32_t(s.size());
  const bool fits = checkedAdd(n, m) <= MaxLeafLength;
  if (p <= 0) {
    if (fits) {
      countRule(Rule::Row1);
      return sameShape(rewriteLeaf(std::move(leaf), 0, s, true, bytes));
    }
    countRule(Rule::Row2);
    return EditResult::leafPair(leafOf(s, bytes), std::move(leaf));
  }
  if (p >= n) {
    if (fits) {
      countRule(Rule::Row3);
      return sameShape(rewriteLeaf(std::move(leaf), n, s, true, bytes));
    }
    countRule(Rule::Row4);
    return EditResult::leafPair(std::move(leaf), leafOf(s, bytes));
  }
  // From here 0 < p < n, so a cut at p leaves neither side empty.
  if (fits) {
    countRule(Rule::Row5);
    return sameShape(rewriteLeaf(std::move(leaf), p, s, true, bytes));
  }
  // Were the limit 100, then n = 90, p = 20, m = 50 gives a front of 70 bytes and a back of 70.
  if (checkedAdd(p, m) <= MaxLeafLength) {
    countRule(Rule::Row6);
    // The back is taken first: t points into the leaf, which the rewrite consumes.
    NodeRef b = pieceOf(t, p, n);
    return EditResult::leafPair(rewriteLeaf(std::move(leaf), p, s, false, bytes), std::move(b));
  }
  // The same limit with p = 70: the front would need 120, but s and the 20 bytes behind it make
  // 70.
  if (checkedAdd(n - p, m) <= MaxLeafLength) {
    countRule(Rule::Row7);
    const WholeText text(t);
    NodeRef sb = makeOwnedLeaf(s, text.view().substr(std::size_t(p)));
    return EditResult::leafPair(rewriteLeaf(std::move(leaf), p, {}, false, Bytes::Copied),
                                std::move(sb));
  }
  // Neither side has room for s, so it stands between them.
  countRule(Rule::Row8);
  NodeRef b = pieceOf(t, p, n);
  NodeRef a = rewriteLeaf(std::move(leaf), p, {}, false, Bytes::Copied);
  return EditResult::triple(std::move(a), leafOf(s, bytes), std::move(b));
}

// Anything but a leaf is dropped whole, whatever p and count say.
EditResult eraseFromNode(NodeRef node, std::int32_t p, std::int32_t count) {
  if (node->kind() != NodeKind::Leaf || count == asLeaf(node.get())->length) {
    countRule(Rule::E1);
    node = NodeRef();  // the whole subtree goes now
    return EditResult::node(Mode::Emptied, emptyLeaf());
  }
  countRule(Rule::E2);
  return sameShape(cutLeaf(std::move(node), p, count, OldBytes::AsPieces));
}

}  // namespace ropebench
