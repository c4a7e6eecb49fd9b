// flatten: a rope's document as the texts of its leaves, in order, read without writing.
#include "rope/internal/gap_buffer.h"
#include "rope/internal/nodes.h"
#include "rope/internal/piece_text.h"
#include "rope/rope.h"

namespace ropebench {

namespace {

// Prepends the texts of the subtree to acc. Only the right subtree needs a call that
// comes back; the left one and a Unary's child are taken by the loop, so pending calls
// are bounded by the Branch count on one path. The finger's leaf is read as the finger
// holds it, without writing: around an open gap, as its two pieces. A leaf of pieces is
// read as its pieces.
void leaves(const Node* node, const Finger* finger, std::forward_list<std::string_view>& acc) {
  for (;;) {
    switch (node->kind()) {
      case NodeKind::Leaf:
        if (finger != nullptr && node == finger->leaf) {
          const LeafPieces pieces = piecesAtFinger(*finger);
          if (!pieces.back.empty()) acc.push_front(pieces.back);
          if (!pieces.front.empty() || pieces.back.empty()) acc.push_front(pieces.front);
          return;
        }
        if (const Leaf* leaf = asLeaf(node); holdsPieces(leaf)) {
          const Piece* pieces = piecesOf(leaf);
          for (int i = pieceCount(leaf); i-- > 0;)
            acc.push_front(pieces[i].text());
        } else {
          acc.push_front(leaf->text());
        }
        return;
      case NodeKind::Unary:
        node = asUnary(node)->child;
        break;
      case NodeKind::Branch:
        leaves(asBranch(node)->right, finger, acc);
        node = asBranch(node)->left;
        break;
      default:
        raiseAuxConstructor();
    }
  }
}

}  // namespace

std::forward_list<std::string_view> flatten(const Rope& rope) {
  std::forward_list<std::string_view> texts;
  leaves(rope.root_.get(), rope.finger_, texts);
  return texts;
}

}  // namespace ropebench
