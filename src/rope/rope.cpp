// The Rope value: assigning one (which ends the copied rope's finger and forgets its own),
// the empty rope, and ropes over hand-built trees.
#include "rope/rope.h"

#include <utility>

#include "rope/internal/checked.h"
#include "rope/internal/finger.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"

namespace ropebench {

namespace {

std::int32_t documentLength(const Node* node) {
  switch (node->kind()) {
    case NodeKind::Leaf:
      return asLeaf(node)->length;
    case NodeKind::Unary:
      return documentLength(asUnary(node)->child);
    case NodeKind::Branch:
      return checkedAdd(documentLength(asBranch(node)->left),
                        documentLength(asBranch(node)->right));
    default:
      raiseAuxConstructor();
  }
}

}  // namespace

Rope::Rope() : root_(emptyLeaf()) {}
Rope::Rope(NodeRef root, std::int32_t length) : root_(std::move(root)), length_(length) {}
Rope& Rope::operator=(const Rope& other) {
  if (other.finger_) other.endCopiedFinger();  // first: should it raise, nothing changed
  // This rope's own finger names nodes about to be dropped: forgotten, not sealed, and the
  // views of its old value are void.
  if (finger_ && finger_ != other.finger_) {
    forgetFinger(*finger_);
    releaseRetired(*finger_);
  }
  root_ = other.root_;
  length_ = other.length_;
  return *this;
}
void Rope::dropFinger(Finger* finger) {
  giveBackFinger(finger);
}
void Rope::endCopiedFinger() const {
  endFinger(*finger_);
  if (finger_->retired == nullptr) dropFinger(std::exchange(finger_, nullptr));
}

Rope emptyRope() {
  return Rope();
}

Rope ropeFromRoot(NodeRef root) {
  std::int32_t length = documentLength(root.get());
  return ropeFromRoot(std::move(root), length);
}

Rope ropeFromRoot(NodeRef root, std::int32_t length) {
  return Rope(std::move(root), length);
}

bool hasOpenGap(const Rope& rope) {
  const Finger* f = rope.finger_;
  return f != nullptr && f->leaf != nullptr && f->gapAt != f->length;
}

}  // namespace ropebench
