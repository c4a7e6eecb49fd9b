/*
 * Keeps a second, shape-only account of a rope: the constructor copies the rope's kinds and
 * lengths, insert and erase rebuild the path from root to leaf, and matches compares the outcome
 * with the real rope. The recursive insertInto and eraseFrom return a Result whose Mode tells the
 * level above whether to apply a grow rule, a shrink rule or a merge check. LeafPair and Triple
 * exist just between levels: finish must resolve one left at the root before it is stored, since
 * spineLength and the descents throw on them. Subtrees off the path are shared, not copied.
 */
#include "shape_model.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ropebench::test_support {

enum class Kind { Leaf, Unary, Branch, LeafPair, Triple };

// A Leaf holds its length in `length`, a Branch its leftLength; a LeafPair's two parts
// are leaves. Trees are immutable and shared between versions.
struct ShapeModel::Tree {
  Kind kind;
  std::int32_t length;
  // Filled from the front: one for a Unary, two for a Branch or LeafPair, three for a Triple. The
  // remaining pointers are null.
  std::shared_ptr<const Tree> parts[3];
};

namespace {

using Tree = ShapeModel::Tree;
using Ref = std::shared_ptr<const Tree>;

// The most bytes to which leaves are joined or filled up. An inserted text longer than this still
// becomes a single leaf.
constexpr std::int32_t kLimit = 1024;

Ref leaf(std::int32_t n) {
  return std::make_shared<const Tree>(Tree{Kind::Leaf, n, {}});
}
Ref unary(Ref c) {
  return std::make_shared<const Tree>(Tree{Kind::Unary, 0, {std::move(c)}});
}
Ref branchWith(std::int32_t k, Ref l, Ref r) {
  return std::make_shared<const Tree>(Tree{Kind::Branch, k, {std::move(l), std::move(r)}});
}
Ref leafPair(std::int32_t a, std::int32_t b) {
  return std::make_shared<const Tree>(Tree{Kind::LeafPair, 0, {leaf(a), leaf(b)}});
}
Ref triple(Ref a, Ref b, Ref c) {
  return std::make_shared<const Tree>(
      Tree{Kind::Triple, 0, {std::move(a), std::move(b), std::move(c)}});
}

// Adds the leftLengths down the right spine and the last leaf, without visiting left subtrees:
// B(10,L(10),U(L(4))) gives 10 + 4 = 14.
std::int64_t spineLength(const Ref& t) {
  switch (t->kind) {
    case Kind::Leaf:
      return t->length;
    case Kind::Unary:
      return spineLength(t->parts[0]);
    case Kind::Branch:
      return t->length + spineLength(t->parts[1]);
    default:
      throw std::logic_error("an intermediate node where a finished one belongs");
  }
}
Ref branch(Ref l, Ref r) {
  // Measured before the call below, whose arguments move l away in an order C++ does not fix.
  const auto k = std::int32_t(spineLength(l));
  return branchWith(k, std::move(l), std::move(r));
}

bool is(const Ref& t, Kind kind) {
  return t->kind == kind;
}
bool unaryOverUnary(const Ref& t) {
  return is(t, Kind::Unary) && is(t->parts[0], Kind::Unary);
}
// Hands out a reference into the node, good for as long as the node is held.
const Ref& child(const Ref& t) {
  return t->parts[0];
}
const Ref& left(const Ref& t) {
  return t->parts[0];
}
const Ref& right(const Ref& t) {
  return t->parts[1];
}

// What a rebuilt subtree asks of the level above. SameShape: the nodes stand as they did and just
// lengths changed. Grown: the node may be a LeafPair or Triple, which must be absorbed. Shrunk:
// leaves were merged or a side was dropped, so Unaries may have piled up. Emptied: no bytes are
// left, and the node that comes with it is not read.
enum class Mode { SameShape, Grown, Shrunk, Emptied };
struct Result {
  Mode mode;
  Ref node;
};

// Puts m bytes at p into a leaf of n. If the whole does not fit, the front piece is tried first,
// then the back: n = 1000, m = 100, p = 500 gives the pair 600 and 500; m = 900 at 900 gives 900
// and 1000; m = 900 at 200 fits neither piece and gives the Triple 200, 900, 800.
Result intoLeaf(std::int32_t n, std::int32_t m, std::int32_t p) {
  const bool fits = std::int64_t(n) + m <= kLimit;
  if (p <= 0)
    return fits ? Result{Mode::SameShape, leaf(n + m)} : Result{Mode::Grown, leafPair(m, n)};
  if (p >= n)
    return fits ? Result{Mode::SameShape, leaf(n + m)} : Result{Mode::Grown, leafPair(n, m)};
  if (fits) return {Mode::SameShape, leaf(n + m)};
  if (std::int64_t(p) + m <= kLimit) return {Mode::Grown, leafPair(p + m, n - p)};
  if (std::int64_t(n - p) + m <= kLimit) return {Mode::Grown, leafPair(p, m + n - p)};
  return {Mode::Grown, triple(leaf(p), leaf(m), leaf(n - p))};
}

// A Unary has room for one more part, so the overflow ends here: a Triple of a, b and c becomes
// B(B(a,b),U(c)), no higher than the Unary over the Triple.
Ref growUnary(const Ref& c) {
  if (is(c, Kind::LeafPair)) return branch(c->parts[0], c->parts[1]);
  if (is(c, Kind::Triple)) return branch(branch(c->parts[0], c->parts[1]), unary(c->parts[2]));
  return unary(c);
}

// If r is a Unary, its spare room takes the third part and the height holds; otherwise a Triple
// passes the overflow up. Putting 500 bytes at 0 into B(600,L(600),L(600)) gives the pair 500 and
// 600, then the Triple 500, 600, 600, which finish turns into
// B(1100,B(500,L(500),L(600)),U(L(600))).
Ref growLeft(const Ref& l, const Ref& r) {
  if (is(l, Kind::LeafPair)) return triple(l->parts[0], l->parts[1], r);
  if (is(l, Kind::Triple) && is(r, Kind::Unary)) {
    return branch(branch(l->parts[0], l->parts[1]), branch(l->parts[2], child(r)));
  }
  if (is(l, Kind::Triple)) return triple(branch(l->parts[0], l->parts[1]), unary(l->parts[2]), r);
  return branch(l, r);
}

Ref growRight(const Ref& l, const Ref& r) {
  if (is(r, Kind::LeafPair)) return triple(l, r->parts[0], r->parts[1]);
  if (is(l, Kind::Unary) && is(r, Kind::Triple)) {
    return branch(branch(child(l), r->parts[0]), branch(r->parts[1], r->parts[2]));
  }
  if (is(r, Kind::Triple)) return triple(l, unary(r->parts[0]), branch(r->parts[1], r->parts[2]));
  return branch(l, r);
}

// Folds away Unaries while keeping byte order and height. U(L(600)) beside U(L(700)) becomes
// U(B(600,L(600),L(700))), which passes the spare level up. If l is a double Unary, its inner tree
// t1 is joined to the first of r's grandchildren.
Ref shrinkLeft(const Ref& l, const Ref& r) {
  if (is(l, Kind::Unary) && is(r, Kind::Unary)) return unary(branch(child(l), child(r)));
  if (unaryOverUnary(l) && is(r, Kind::Branch)) {
    const Ref& t1 = child(child(l));
    if (is(left(r), Kind::Unary) && is(right(r), Kind::Branch)) {
      return unary(branch(branch(t1, child(left(r))), right(r)));
    }
    if (is(left(r), Kind::Branch) && is(right(r), Kind::Unary)) {
      return unary(branch(branch(t1, left(left(r))), branch(right(left(r)), child(right(r)))));
    }
    // With no Unary inside r to use up, one of l's two stays over t1 and the other moves over r's
    // right half.
    if (is(left(r), Kind::Branch) && is(right(r), Kind::Branch)) {
      return branch(branch(child(l), left(r)), unary(right(r)));
    }
  }
  return branch(l, r);
}

// t4 is last in byte order, so it joins l's last grandchild. A Unary inside l lets the four
// subtrees fill two Branches under one Unary.
Ref shrinkRight(const Ref& l, const Ref& r) {
  if (unaryOverUnary(r) && is(l, Kind::Branch)) {
    const Ref& t4 = child(child(r));
    if (is(left(l), Kind::Unary) && is(right(l), Kind::Branch)) {
      return unary(branch(branch(child(left(l)), left(right(l))), branch(right(right(l)), t4)));
    }
    if (is(left(l), Kind::Branch) && is(right(l), Kind::Unary)) {
      return unary(branch(left(l), branch(child(right(l)), t4)));
    }
    if (is(left(l), Kind::Branch) && is(right(l), Kind::Branch)) {
      return branch(unary(left(l)), branch(right(l), child(r)));
    }
  }
  return branch(l, r);
}

// Considers leaves that are direct siblings; a leaf under a Unary is not merged.
bool merge(const Ref& a, const Ref& b) {
  return is(a, Kind::Leaf) && is(b, Kind::Leaf) && std::int64_t(a->length) + b->length <= kLimit;
}

Result insertInto(const Ref& t, std::int32_t p, std::int32_t m) {
  if (is(t, Kind::Leaf)) return intoLeaf(t->length, m, p);
  if (is(t, Kind::Unary)) {
    Result r = insertInto(child(t), p, m);
    // Grown is passed on even when growUnary has absorbed the overflow; the Branches above then
    // get their leftLength measured anew through branch.
    return {r.mode, r.mode == Mode::Grown ? growUnary(r.node) : unary(r.node)};
  }
  if (!is(t, Kind::Branch)) throw std::logic_error("an intermediate node in a finished rope");
  const std::int32_t k = t->length;
  // A position equal to k goes right, where it lands before the right side's first byte.
  if (p < k) {
    Result r = insertInto(left(t), p, m);
    if (r.mode == Mode::Grown) return {Mode::Grown, growLeft(r.node, right(t))};
    if (r.mode == Mode::Shrunk) return {Mode::Shrunk, shrinkLeft(r.node, right(t))};
    // B(10,L(10),L(10)) with 5 bytes inserted at 0 merges here to L(25). Unlike in eraseFrom, no
    // Unary is put over the merged leaf.
    if (merge(r.node, right(t))) return {Mode::Shrunk, leaf(r.node->length + right(t)->length)};
    return {Mode::SameShape, branchWith(k + m, r.node, right(t))};
  }
  Result r = insertInto(right(t), p - k, m);
  if (r.mode == Mode::Grown) return {Mode::Grown, growRight(left(t), r.node)};
  if (r.mode == Mode::Shrunk) return {Mode::Shrunk, shrinkRight(left(t), r.node)};
  if (merge(left(t), r.node)) return {Mode::Shrunk, leaf(left(t)->length + r.node->length)};
  return {Mode::SameShape, branchWith(k, left(t), r.node)};
}

// Erasing one step's c bytes at p: a subtree or leaf that loses every byte is dropped by
// the level above, which keeps its other side padded; a merge of leaves is padded too.
Result keepOnly(const Ref& sibling) {
  // When the side kept is itself an empty leaf, nothing is left of the Branch, so the emptiness
  // travels on up.
  if (is(sibling, Kind::Leaf) && sibling->length == 0) return {Mode::Emptied, leaf(0)};
  return {Mode::Shrunk, unary(sibling)};
}

// Expects a range as stepOf measures it, either inside one leaf or covering a whole subtree on the
// path, because the descent charges all c bytes to the side that holds p.
Result eraseFrom(const Ref& t, std::int32_t p, std::int32_t c) {
  if (p == 0 && spineLength(t) == c) return {Mode::Emptied, leaf(0)};  // the whole subtree
  if (is(t, Kind::Leaf)) {
    return t->length == c ? Result{Mode::Emptied, leaf(0)}
                          : Result{Mode::SameShape, leaf(t->length - c)};
  }
  if (is(t, Kind::Unary)) {
    Result r = eraseFrom(child(t), p, c);
    return r.mode == Mode::Emptied ? r : Result{r.mode, unary(r.node)};
  }
  if (!is(t, Kind::Branch)) throw std::logic_error("an intermediate node in a finished rope");
  const std::int32_t k = t->length;
  if (p < k) {
    Result r = eraseFrom(left(t), p, c);
    if (r.mode == Mode::Emptied) return keepOnly(right(t));
    if (r.mode == Mode::Shrunk) return {Mode::Shrunk, shrinkLeft(r.node, right(t))};
    // Taking 200 bytes at 0 from B(600,L(600),L(600)) leaves 400 + 600 = 1000, so the result is
    // U(L(1000)), and finish strips the Unary at the root.
    if (merge(r.node, right(t))) {
      return {Mode::Shrunk, unary(leaf(r.node->length + right(t)->length))};
    }
    return {Mode::SameShape, branchWith(k - c, r.node, right(t))};
  }
  Result r = eraseFrom(right(t), p - k, c);
  if (r.mode == Mode::Emptied) return keepOnly(left(t));
  if (r.mode == Mode::Shrunk) return {Mode::Shrunk, shrinkRight(left(t), r.node)};
  if (merge(left(t), r.node)) return {Mode::Shrunk, unary(leaf(left(t)->length + r.node->length))};
  return {Mode::SameShape, branchWith(k, left(t), r.node)};
}

// The bytes one step of erasing c bytes from p takes: the highest subtree on the way to
// byte p that starts there and ends inside the range, else the rest of p's leaf.
std::int32_t stepOf(const Ref& t, std::int32_t p, std::int32_t c) {
  const std::int64_t length = spineLength(t);
  if (p == 0 && length <= c) return std::int32_t(length);
  if (is(t, Kind::Leaf)) return std::min<std::int32_t>(c, t->length - p);
  if (is(t, Kind::Unary)) return stepOf(child(t), p, c);
  // A p equal to the leftLength goes right, passing over an empty left side. So a step inside the
  // document takes at least one byte, and the loop in erase ends.
  return p < t->length ? stepOf(left(t), p, c) : stepOf(right(t), p - t->length, c);
}

// Gives the root its stored form. Unaries on top of a shrunk tree would just add depth, so they
// go; a LeafPair or Triple has no level above to absorb it and becomes Branches, which is where
// the tree grows taller.
Ref finish(const Result& r) {
  if (r.mode == Mode::Emptied) return leaf(0);
  if (r.mode == Mode::Shrunk && is(r.node, Kind::Unary)) {
    Ref top = r.node;
    while (is(top, Kind::Unary))
      top = child(top);
    return top;
  }
  if (r.mode == Mode::Grown && is(r.node, Kind::LeafPair)) {
    return branchWith(r.node->parts[0]->length, r.node->parts[0], r.node->parts[1]);
  }
  if (r.mode == Mode::Grown && is(r.node, Kind::Triple)) {
    return branch(branch(r.node->parts[0], r.node->parts[1]), unary(r.node->parts[2]));
  }
  return r.node;
}

// Nodes above the leaf holding byte p; before the start or past the end, the leaf there.
std::int64_t depthAt(const Ref& t, std::int64_t p) {
  if (is(t, Kind::Leaf)) return 0;
  if (is(t, Kind::Unary)) return 1 + depthAt(child(t), p);
  return 1 + (p < t->length ? depthAt(left(t), p) : depthAt(right(t), p - t->length));
}

// Goes left to right, so the rebuilt tree keeps document order.
void collectLeaves(const Ref& t, std::vector<Ref>& out) {
  if (is(t, Kind::Leaf)) {
    if (t->length > 0) out.push_back(t);
  } else if (is(t, Kind::Unary)) {
    collectLeaves(child(t), out);
  } else {
    collectLeaves(left(t), out);
    collectLeaves(right(t), out);
  }
}

Ref copyOf(const Node* n) {
  switch (n->kind()) {
    case NodeKind::Leaf:
      return leaf(asLeaf(n)->length);
    case NodeKind::Unary:
      return unary(copyOf(asUnary(n)->child));
    case NodeKind::Branch:
      return branchWith(asBranch(n)->leftLength, copyOf(asBranch(n)->left),
                        copyOf(asBranch(n)->right));
    default:
      throw std::logic_error("an intermediate node in a finished rope");
  }
}

// An intermediate node in the rope matches nothing, as the model stores none.
bool same(const Tree& t, const Node* n) {
  switch (n->kind()) {
    case NodeKind::Leaf:
      return t.kind == Kind::Leaf && t.length == asLeaf(n)->length;
    case NodeKind::Unary:
      return t.kind == Kind::Unary && same(*t.parts[0], asUnary(n)->child);
    case NodeKind::Branch:
      return t.kind == Kind::Branch && t.length == asBranch(n)->leftLength &&
             same(*t.parts[0], asBranch(n)->left) && same(*t.parts[1], asBranch(n)->right);
    default:
      return false;
  }
}

void print(const Tree& t, std::string& out) {
  switch (t.kind) {
    case Kind::Leaf:
      out += "L(";
      out += std::to_string(t.length);
      out += ')';
      return;
    case Kind::Unary:
      out += "U(";
      print(*t.parts[0], out);
      out += ')';
      return;
    case Kind::Branch:
      out += "B(";
      out += std::to_string(t.length);
      out += ',';
      print(*t.parts[0], out);
      out += ',';
      print(*t.parts[1], out);
      out += ')';
      return;
    default:
      out += "Intermediate";
      return;
  }
}

}  // namespace

ShapeModel::ShapeModel(const Rope& rope) : root_(copyOf(rope.root())) {}

// The position needs no clamping: one outside the document leads down an edge of the tree, and
// intoLeaf treats it as that leaf's start or end.
void ShapeModel::insert(std::int32_t position, std::int32_t length) {
  root_ = finish(insertInto(root_, position, length));
}

void ShapeModel::erase(std::int32_t position, std::int32_t length) {
  // The end is counted from the position before clamping, so position -3 with length 5 erases
  // bytes 0 and 1. The sum is taken in 64 bits, where it cannot overflow.
  std::int64_t from = std::max(position, 0);
  std::int64_t to = std::min(std::int64_t(position) + length, spineLength(root_));
  bool reshaped = false;
  while (from < to) {
    const std::int32_t step = stepOf(root_, std::int32_t(from), std::int32_t(to - from));
    const Result r = eraseFrom(root_, std::int32_t(from), step);
    reshaped = reshaped || r.mode != Mode::SameShape;
    root_ = finish(r);
    // Later bytes slide down to from, so the end moves in and from stays. Erasing 700 at 300 from
    // B(600,L(600),L(600)) takes 300 and merges the rest to L(900), then takes 400 and leaves
    // L(500).
    to -= step;
  }
  // With SameShape at each step no leaf has changed its depth, so there is nothing to guard.
  if (!reshaped) return;
  // The depth guard: the first leaf, the last, and the one at the range's start, against
  // twice the bits of the length and 8; past it, every non-empty leaf paired level by
  // level, an odd last one padded.
  const std::int64_t n = spineLength(root_);
  // 1000 bytes have a bit width of 10, which gives a bound of 28; an empty document gets 8.
  const std::int64_t bound = 2 * std::int64_t(std::bit_width(std::uint64_t(n))) + 8;
  if (depthAt(root_, -1) <= bound && depthAt(root_, n) <= bound &&
      (from >= n || depthAt(root_, from) <= bound)) {
    return;
  }
  // The leaves are reused as they are, without merging. Five of them give levels of 3, 2 and 1
  // nodes, the fifth under two Unaries, so all end at depth 3.
  std::vector<Ref> level;
  collectLeaves(root_, level);
  // If every leaf was empty the list is too, and level.front() below needs an element.
  if (level.empty()) level.push_back(leaf(0));
  while (level.size() > 1) {
    std::vector<Ref> above;
    for (std::size_t i = 0; i < level.size(); i += 2)
      above.push_back(i + 1 < level.size() ? branch(level[i], level[i + 1]) : unary(level[i]));
    level = std::move(above);
  }
  root_ = level.front();
}

std::string ShapeModel::print() const {
  std::string out;
  // Qualified because the member function of the same name hides the free one.
  test_support::print(*root_, out);
  return out;
}

bool ShapeModel::matches(const Rope& rope) const {
  return same(*root_, rope.root());
}

}  // namespace ropebench::test_support
