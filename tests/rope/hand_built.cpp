/*
 * Turns a stream of small numbers into a rope. Builder draws from the Choose source to pick node
 * kinds and leaf lengths and assembles the tree recursively; finished then strips any Unaries off
 * the top and makes the root a Rope. The numbers are drawn in a fixed order, so an equal stream
 * gives an equal rope.
 */
#include "hand_built.h"

#include <string>

#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"

namespace ropebench::test_support {

namespace {

class Builder {
 public:
  explicit Builder(const Choose& choose) : choose_(choose) {}

  NodeRef spine(int levels) {
    // Each call uses up one level, so the recursion ends whatever the source gives; a source of
    // zeros yields a plain Unary chain over the pair.
    if (levels <= 0) return mergingPair();
    switch (choose_(3)) {
      case 0:
        return makeUnary(spine(levels - 1));
      case 1: {
        NodeRef left = leaf();
        return makeBranch(std::move(left), spine(levels - 1));
      }
      default: {
        NodeRef left = spine(levels - 1);
        return makeBranch(std::move(left), leaf());
      }
    }
  }

  NodeRef node(int depth) {
    // Depth can fall below zero: the double Unary takes off two, so depth 1 goes on to -1.
    if (depth <= 0) return leaf();
    switch (choose_(10)) {
      case 0:
        return leaf();
      case 1:
        return makeUnary(node(depth - 1));
      case 2:
        return makeUnary(makeUnary(node(depth - 2)));
      case 3:
        return mergingPair();
      case 4:
        return makeUnary(mergingPair());
      case 5:
        return makeUnary(makeUnary(mergingPair()));
      default:
        return branch(node(depth - 1), depth - 1);
    }
  }

 private:
  // The left side is built first: the order of function arguments is the compiler's
  // choice, and the same choices must give the same rope under every compiler.
  NodeRef branch(NodeRef left, int rightDepth) {
    NodeRef right = node(rightDepth);
    return makeBranch(std::move(left), std::move(right));
  }

  // Two leaves that fit into one with room for a small insert.
  NodeRef mergingPair() {
    NodeRef left = leafOf(1 + choose_(8));
    NodeRef right = leafOf(1 + choose_(8));
    return makeBranch(std::move(left), std::move(right));
  }

  NodeRef leaf() {
    switch (choose_(4)) {
      case 0:
      case 1:
        return leafOf(1 + choose_(8));
      case 2:
        return leafOf(1000 + choose_(25));  // a few bytes short of the limit
      default:
        return leafOf(choose_(1025));
    }
  }

  NodeRef leafOf(std::uint32_t length) {
    // Letters follow the order of creation and repeat after 26 leaves.
    const char fill = char('a' + leaves_++ % 26);
    return makeOwnedLeaf(std::string(length, fill));
  }

  // Held by reference, so the source must outlive the builder.
  const Choose& choose_;
  int leaves_ = 0;
};

}  // namespace

namespace {

Rope finished(NodeRef root) {
  // A drawn tree may start with several Unaries, hence a loop; each pass gives up the old root for
  // its child.
  while (root->kind() == NodeKind::Unary)
    root = takeChild(std::move(root));
  return ropeFromRoot(std::move(root));
}

}  // namespace

Rope handBuiltRope(const Choose& choose, int depth) {
  return finished(Builder(choose).node(depth));
}

Rope deepSpineRope(const Choose& choose, int levels) {
  return finished(Builder(choose).spine(levels));
}

Rope sunkSideRope(const Choose& choose, int levels) {
  Builder builder(choose);
  const bool leftSunk = choose(2) == 0;
  // The sunk side is built first whichever side it ends up on, and one builder serves both, so the
  // letters run on.
  NodeRef sunk = builder.node(3);
  for (int i = 0; i < levels; ++i)
    sunk = makeUnary(std::move(sunk));
  NodeRef other = builder.node(5);
  return finished(leftSunk ? makeBranch(std::move(sunk), std::move(other))
                           : makeBranch(std::move(other), std::move(sunk)));
}

Rope startingRope(Start start, const Choose& choose, unsigned seed) {
  switch (start) {
    case Start::HandBuilt:
      return handBuiltRope(choose, 5 + int(seed % 3));
    case Start::DeepSpine:
      return deepSpineRope(choose, 56 + int(seed % 24));
    case Start::Empty:
      break;
  }
  // Start::Empty ends up here without drawing from the source.
  return emptyRope();
}

}  // namespace ropebench::test_support
