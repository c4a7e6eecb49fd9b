/*
 * Walks a rope's tree by reading alone and puts the first broken invariant into words. treeFault
 * rules out a missing or Unary root, then has a Checker add up leaf lengths from the bottom,
 * holding each Branch's recorded left length against the sum it measured, with the finger's record
 * standing in for that of its leaf. What only the finished walk can tell (the total length,
 * whether the finger's leaf turned up, the greatest depth) is compared afterwards. assertValid
 * turns a fault into a message and an abort.
 */
#include "rope/validate.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "rope/internal/depth_guard.h"
#include "rope/internal/finger.h"
#include "rope/internal/leaf_size.h"
#include "rope/internal/node.h"
#include "rope/internal/piece_text.h"

namespace ropebench {

namespace {

std::string at(const char* what, std::int64_t offset) {
  return std::string(what) + " at byte " + std::to_string(offset);
}

// One pass over the tree, depth first, with the finger's state folded in where its nodes
// lag behind.
class Checker {
 public:
  // A finger without a leaf counts as no finger, so wherever f_ is set its leaf can be read.
  Checker(const Finger* finger) : f_(finger && finger->leaf ? finger : nullptr) {
    // How far the leaf's recorded length lags behind the finger's: a leaf recorded at 100 bytes
    // under a finger of 103 gives 3.
    if (f_) delta_ = f_->length - f_->leaf->length;
  }

  // The subtree's length, or -1 with fault() set.
  std::int64_t check(const Node* node, std::int64_t start, int depth, bool unsharedAbove) {
    deepest_ = std::max(deepest_, depth);
    // One shared node on the way down makes this false for everything below it, which fingerLeaf
    // relies on.
    const bool unshared = unsharedAbove && !node->isShared();
    switch (node->kind()) {
      case NodeKind::Leaf: {
        const Leaf* leaf = asLeaf(node);
        // Comes before the other leaf checks because this leaf's own length may lag. Without a
        // finger the comparison is with null and matches no leaf.
        if (leaf == (f_ ? f_->leaf : nullptr)) return fingerLeaf(leaf, start, depth, unshared);
        if (leaf->length < 0) return fail(at("a leaf of negative length", start));
        if (leaf->length > 0 && leaf->bytes == nullptr)
          return fail(at("a leaf without bytes", start));
        if (leaf->store() == TextStore::Chunk64)
          return fail(at("a chunk of typed text as a leaf", start));
        if (holdsPieces(leaf)) return pieceLeaf(leaf, start);
        return leaf->length;
      }
      case NodeKind::Unary:
        return check(asUnary(node)->child, start, depth + 1, unshared);
      case NodeKind::Branch: {
        const Branch* branch = asBranch(node);
        parent_ = branch;
        const std::int64_t left = check(branch->left, start, depth + 1, unshared);
        if (left < 0) return -1;
        // The walk of the left side may have set parent_ to a Branch further down, so it is set
        // again for the right child.
        parent_ = branch;
        const std::int64_t right = check(branch->right, start + left, depth + 1, unshared);
        if (right < 0) return -1;
        // With 3 bytes deferred, a leftLength of 100 agrees with a measured left side of 103.
        const std::int64_t recorded = std::int64_t(branch->leftLength) + deferredIn(branch);
        if (recorded != left) {
          return fail(at(("a Branch's leftLength " + std::to_string(recorded) +
                          " over a left side of " + std::to_string(left) + " bytes")
                             .c_str(),
                         start));
        }
        return left + right;
      }
      case NodeKind::LeafPair:
      case NodeKind::Triple:
        return fail(at("an intermediate node (LeafPair or Triple) in a finished rope", start));
    }
    return fail(at("a node of no kind", start));
  }

  bool fingerFound() const { return !f_ || found_; }
  int deepest() const { return deepest_; }
  const std::string& fault() const { return fault_; }

 private:
  std::int64_t fail(std::string what) {
    if (fault_.empty()) fault_ = std::move(what);
    return -1;
  }

  // Only a Branch where the way to the finger's leaf turned left has that leaf in its left side,
  // so only there does leftLength lag by delta_. Elsewhere the recorded number must match as it
  // stands.
  std::int64_t deferredIn(const Branch* branch) const {
    if (!f_ || delta_ == 0) return 0;
    const Branch* const* turns = f_->turnedLeft;
    return std::find(turns, turns + f_->leftTurns, branch) != turns + f_->leftTurns ? delta_ : 0;
  }

  // A leaf of pieces: each names bytes its source holds, none is empty, none is itself of
  // pieces, and together they make the leaf's length within as many as the record holds.
  std::int64_t pieceLeaf(const Leaf* leaf, std::int64_t start) {
    if (leaf->length > MaxLeafLength) return fail(at("a leaf of pieces over 1024 bytes", start));
    const int room = pieceRoom(leaf->store());
    const Piece* piece = piecesOf(leaf);
    std::int64_t left = leaf->length;
    // Counts down the bytes not yet covered: 10 bytes in pieces of 6 and 4 go 10, 4, 0, while
    // pieces of 6 and 5 end at -1 and are reported below. An empty leaf reads no piece.
    for (int i = 0; left > 0; ++i, left -= (piece++)->length) {
      // Tested before the piece is read, so the walk stays inside the record.
      if (i == room) return fail(at("a leaf of more pieces than its record holds", start));
      const Leaf* source = piece->source;
      // The source's kind is settled before it is asked about pieces, and the end of the range is
      // summed in 64 bits.
      if (piece->length <= 0 || piece->from < 0 || source->kind() != NodeKind::Leaf ||
          holdsPieces(source) || std::int64_t(piece->from) + piece->length > source->length) {
        return fail(at("a piece outside its source's text", start));
      }
    }
    if (left != 0) return fail(at("a leaf whose pieces overrun its length", start));
    return leaf->length;
  }

  std::int64_t fingerLeaf(const Leaf* leaf, std::int64_t start, int depth, bool unshared) {
    found_ = true;
    if (start != f_->start) return fail(at("the finger's leaf, which it places elsewhere,", start));
    if (!unshared) return fail(at("the finger's leaf under a shared node", start));
    if (std::uint32_t(depth) != f_->depth)
      return fail(at("the finger's leaf at another depth", start));
    if (f_->bytes != leaf->bytes) return fail(at("the finger's leaf with another buffer", start));
    if (f_->length < 0 || f_->gapAt < 0 || f_->gapAt > f_->length || f_->length > f_->bufferSize ||
        f_->length > f_->limit) {
      return fail(at("the finger's gap outside its buffer", start));
    }
    // Only an edit that kept its leaf's shape names a finger, so no sibling merge may
    // apply to that leaf while it lives.
    if (parent_ && (parent_->left == leaf || parent_->right == leaf)) {
      const Node* sibling = parent_->left == leaf ? parent_->right : parent_->left;
      // Measured with the finger's length, since the leaf's may lag. With a limit of 1024, 600
      // bytes beside 424 is a fault and 600 beside 425 is not.
      if (sibling->kind() == NodeKind::Leaf &&
          f_->length + asLeaf(sibling)->length <= MaxLeafLength) {
        return fail(at("the finger's leaf beside a leaf it could merge with", start));
      }
    }
    return f_->length;
  }

  const Finger* f_;
  std::int64_t delta_ = 0;
  // The Branch entered last, null when the root is a leaf. A Unary does not set it, so for a leaf
  // under a Unary neither child matches and the sibling check is passed over.
  const Branch* parent_ = nullptr;
  bool found_ = false;
  int deepest_ = 0;
  std::string fault_;
};

}  // namespace

std::string treeFault(const Rope& rope, TreeChecks checks) {
  const Node* root = rope.root_.get();
  if (root == nullptr) return "no root (a moved-from rope)";
  if (root->kind() == NodeKind::Unary) return "a Unary at the root";
  Checker checker(rope.finger_);
  const std::int64_t length = checker.check(root, 0, 0, true);
  if (length < 0) return checker.fault();
  if (length != rope.length_) {
    return "a document of " + std::to_string(length) + " bytes in a rope whose length is " +
           std::to_string(rope.length_);
  }
  if (!checker.fingerFound()) return "a finger naming a leaf outside the tree";
  if (checks == TreeChecks::All && checker.deepest() > depthBound(rope.length_)) {
    return "a leaf " + std::to_string(checker.deepest()) + " levels deep, past the bound of " +
           std::to_string(depthBound(rope.length_)) + " for " + std::to_string(rope.length_) +
           " bytes";
  }
  return "";
}

void assertValid(const Rope& rope, const char* after) {
  // Structure leaves out the depth bound, so a deep but otherwise sound tree does not abort.
  const std::string fault = treeFault(rope, TreeChecks::Structure);
  if (fault.empty()) return;
  std::fprintf(stderr, "ropebench: unsound rope after %s: %s\n", after, fault.c_str());
  std::abort();
}

}  // namespace ropebench
