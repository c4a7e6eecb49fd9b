// byteAt: one descent to the leaf holding the byte, read as the finger holds it.
#include "io/failure.h"
#include "rope/internal/finger_reading.h"
#include "rope/internal/nodes.h"
#include "rope/internal/piece_text.h"
#include "rope/internal/rope_nodes.h"
#include "rope/rope.h"

namespace ropebench {

char byteAt(const Rope& rope, std::int32_t at) {
  // Refuses every index of an empty rope too, and ensures the byte exists, so the loops below need
  // no bounds test.
  if (at < 0 || at >= rope.length()) raise(FailureKind::Subscript);
  FingerReading reading(RopeNodes::finger(rope));
  const Node* node = RopeNodes::root(rope);
  std::int32_t p = at;
  for (;;) {
    switch (node->kind()) {
      case NodeKind::Branch: {
        const Branch* b = asBranch(node);
        // Asked of the reading, not the branch, because edits at the finger may not have reached
        // the nodes yet.
        const std::int32_t k = reading.leftLength(b);
        if (p < k) {
          node = b->left;
        } else {
          // Makes p relative to the right subtree: with 10 bytes on the left, byte 12 becomes 2.
          p -= k;
          node = b->right;
        }
        break;
      }
      case NodeKind::Unary:
        node = asUnary(node)->child;
        break;
      case NodeKind::Leaf: {
        if (const Leaf* leaf = asLeaf(node); holdsPieces(leaf)) {
          const Piece* piece = piecesOf(leaf);
          // With pieces of 4 and 6 bytes, p = 7 stops in the second at 3.
          for (; p >= piece->length; ++piece)
            p -= piece->length;
          return piece->text()[std::size_t(p)];
        }
        const LeafPieces pieces = reading.pieces(asLeaf(node));
        const std::size_t i = std::size_t(p);
        // The gap's bytes are skipped: with 5 bytes in front, i = 5 reads back[0].
        return i < pieces.front.size() ? pieces.front[i] : pieces.back[i - pieces.front.size()];
      }
      default:
        raiseAuxConstructor();
    }
  }
}

}  // namespace ropebench
