// slice: one descent to where the range's two edges part, then one down each edge. Only the
// nodes along the edges are built: everything between them is shared as it is, and nothing
// outside the range is built at all (as two splits would build the halves they drop). The
// levels on an edge are joined (join.h) as split joins them, each side told the height of
// the edge's own child there.
#include <algorithm>
#include <utility>

#include "rope/internal/byte_range.h"
#include "rope/internal/join.h"
#include "rope/internal/leaf_text.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_nodes.h"
#include "rope/rope.h"

namespace ropebench {

namespace {

NodeRef shared(const Node* node) {
  return NodeRef::share(const_cast<Node*>(node));
}

// A whole subtree kept beside an edge: its height from its longer spine, as concat takes it.
Part whole(const Node* node, std::int32_t length) {
  return {shared(node), length, std::max(leftSpineHeight(node), rightSpineHeight(node))};
}

struct Edge {
  Part part;
  std::int32_t levels = 0;  // below the node the edge went through
};

// The bytes from `at` on of the subtree, `length` bytes (0 < at < length).
Edge backFrom(const Node* node, std::int32_t length, std::int32_t at) {
  switch (node->kind()) {
    case NodeKind::Leaf:
      return {{pieceOf(asLeaf(node), at, length), length - at, 0}, 0};
    case NodeKind::Unary: {
      Edge edge = backFrom(asUnary(node)->child, length, at);
      ++edge.levels;
      return edge;
    }
    case NodeKind::Branch: {
      const Branch* b = asBranch(node);
      const std::int32_t k = b->leftLength;
      Edge edge;
      if (at < k) {
        edge = backFrom(b->left, k, at);
        edge.part = join(std::move(edge.part), {shared(b->right), length - k, edge.levels});
      } else if (at == k) {
        edge = {whole(b->right, length - k), 0};
        edge.levels = edge.part.height;
      } else {
        edge = backFrom(b->right, length - k, at - k);
      }
      ++edge.levels;
      return edge;
    }
    default:
      raiseAuxConstructor();
  }
}

// The bytes before `at` of the subtree, `length` bytes (0 < at < length).
Edge frontTo(const Node* node, std::int32_t length, std::int32_t at) {
  switch (node->kind()) {
    case NodeKind::Leaf:
      return {{pieceOf(asLeaf(node), 0, at), at, 0}, 0};
    case NodeKind::Unary: {
      Edge edge = frontTo(asUnary(node)->child, length, at);
      ++edge.levels;
      return edge;
    }
    case NodeKind::Branch: {
      const Branch* b = asBranch(node);
      const std::int32_t k = b->leftLength;
      Edge edge;
      if (at > k) {
        edge = frontTo(b->right, length - k, at - k);
        edge.part = join({shared(b->left), k, edge.levels}, std::move(edge.part));
      } else if (at == k) {
        edge = {whole(b->left, k), 0};
        edge.levels = edge.part.height;
      } else {
        edge = frontTo(b->left, k, at);
      }
      ++edge.levels;
      return edge;
    }
    default:
      raiseAuxConstructor();
  }
}

// The bytes [from, to) of the subtree, `length` bytes (0 <= from < to <= length).
Part between(const Node* node, std::int32_t length, std::int32_t from, std::int32_t to) {
  for (;;) {
    if (from == 0 && to == length) return {shared(node), length, 0};
    switch (node->kind()) {
      case NodeKind::Leaf:
        return {pieceOf(asLeaf(node), from, to), to - from, 0};
      case NodeKind::Unary:
        node = asUnary(node)->child;
        break;
      case NodeKind::Branch: {
        const Branch* b = asBranch(node);
        const std::int32_t k = b->leftLength;
        if (to <= k) {
          node = b->left;
          length = k;
        } else if (from >= k) {
          node = b->right;
          length -= k;
          from -= k;
          to -= k;
        } else {  // the edges part here
          Part front = from == 0 ? whole(b->left, k) : backFrom(b->left, k, from).part;
          Part back = to == length ? whole(b->right, length - k)
                                   : frontTo(b->right, length - k, to - k).part;
          return join(std::move(front), std::move(back));
        }
        break;
      }
      default:
        raiseAuxConstructor();
    }
  }
}

}  // namespace

Rope slice(const Rope& rope, std::int32_t from, std::int32_t to) {
  const ByteRange range = clampRange("slice", from, to, rope.length());
  if (range.length() == 0) return emptyRope();
  if (range.length() == rope.length()) return rope;
  // The nodes are about to be shared: the finger ends, as for a copy.
  const Node* root = RopeNodes::endFingerOf(rope);
  return finishedRope(between(root, rope.length(), range.from, range.to), range.length());
}

}  // namespace ropebench
