// The growing and shrinking rules (rebalance.h), each a table of cases tried in order.
#include "rope/internal/rebalance.h"

#include "rope/internal/nodes.h"
#include "rope/internal/rules.h"

namespace ropebench {

namespace {

bool is(const Node* n, NodeKind kind) {
  return n->kind() == kind;
}
const Node* childOf(const Node* unary) {
  return asUnary(unary)->child;
}
const Node* leftOf(const Node* branch) {
  return asBranch(branch)->left;
}
const Node* rightOf(const Node* branch) {
  return asBranch(branch)->right;
}
// The kind is tested before childOf casts, so the child is looked at only when n really is a
// Unary.
bool isUnaryOverUnary(const Node* n) {
  return is(n, NodeKind::Unary) && is(childOf(n), NodeKind::Unary);
}

}  // namespace

// Replaces the result c by this level's node over it. The new node is built while setNode's
// argument is evaluated, so the parts have already been moved out by the time setNode changes c.
void growUnary(EditResult& c) {
  auto& [t1, t2, t3] = c.parts;
  switch (c.kind) {
    case NodeKind::LeafPair:  // U1
      countRule(Rule::U1);
      c.setNode(Mode::Grown, makeBranch(std::move(t1), std::move(t2)));
      return;
    // Parts of a Triple stand one level lower than a finished child would, so two levels go over
    // them: with parts of height 1, the inner Branch and Unary have height 2 and the result 3.
    case NodeKind::Triple:  // U2
      countRule(Rule::U2);
      c.setNode(Mode::Grown,
                makeBranch(makeBranch(std::move(t1), std::move(t2)), makeUnary(std::move(t3))));
      return;
    // Here the result below is a single finished node, held in the first part.
    default:  // U3
      countRule(Rule::U3);
      c.setNode(Mode::Grown, makeUnary(std::move(t1)));
      return;
  }
}

// An unboxed result leaves this function either as a Triple, for the next level up to place, or as
// one finished node in Mode::Grown.
void growLeft(EditResult& l, NodeRef r, std::int32_t leftLength) {
  auto& [t1, t2, t3] = l.parts;
  if (l.kind == NodeKind::LeafPair) {  // GL1
    countRule(Rule::GL1);
    // No node is built: r joins the pair as its third part, and the level above decides how the
    // three are boxed.
    l.kind = NodeKind::Triple;
    t3 = std::move(r);
    return;
  }
  if (l.kind == NodeKind::Triple && is(r.get(), NodeKind::Unary)) {  // GL2
    countRule(Rule::GL2);
    NodeRef t4 = takeChild(std::move(r));
    l.setNode(Mode::Grown, makeBranch(makeBranch(std::move(t1), std::move(t2)),
                                      makeBranch(std::move(t3), std::move(t4))));
    return;
  }
  if (l.kind == NodeKind::Triple) {  // GL3
    countRule(Rule::GL3);
    // Both nodes are built before any slot is reassigned, since t1 to t3 are still their inputs.
    // Each is then as high as r, and the kind stays Triple.
    NodeRef first = makeBranch(std::move(t1), std::move(t2));
    NodeRef second = makeUnary(std::move(t3));
    t1 = std::move(first);
    t2 = std::move(second);
    t3 = std::move(r);
    return;
  }
  countRule(Rule::GL4);
  l.setNode(Mode::Grown, makeBranchWithLength(leftLength, std::move(t1), std::move(r)));  // GL4
}

void growRight(NodeRef l, EditResult& r, std::int32_t leftLength) {
  // The parts of r′ are named t2, t3, t4 after the table; a LeafPair uses the first two.
  auto& [t2, t3, t4] = r.parts;
  if (r.kind == NodeKind::LeafPair) {  // GR1
    countRule(Rule::GR1);
    r.kind = NodeKind::Triple;
    // The parts shift from the back, so that each slot is emptied before it is filled; starting
    // with t2 would overwrite a part not yet moved.
    t4 = std::move(t3);
    t3 = std::move(t2);
    t2 = std::move(l);
    return;
  }
  if (is(l.get(), NodeKind::Unary) && r.kind == NodeKind::Triple) {  // GR2
    countRule(Rule::GR2);
    NodeRef t1 = takeChild(std::move(l));
    r.setNode(Mode::Grown, makeBranch(makeBranch(std::move(t1), std::move(t2)),
                                      makeBranch(std::move(t3), std::move(t4))));
    return;
  }
  if (r.kind == NodeKind::Triple) {  // GR3
    countRule(Rule::GR3);
    // t2 to t4 must be used up before l and the new nodes take their slots. The text order stays
    // l, t2, t3, t4.
    NodeRef second = makeUnary(std::move(t2));
    NodeRef third = makeBranch(std::move(t3), std::move(t4));
    t2 = std::move(l);
    t3 = std::move(second);
    t4 = std::move(third);
    return;
  }
  countRule(Rule::GR4);
  r.setNode(Mode::Grown, makeBranchWithLength(leftLength, std::move(l), std::move(t2)));  // GR4
}

// Only reads the nodes, so a caller can learn the row before giving up its references.
Rule shrinkLeftRow(const Node* l, const Node* r) {
  if (is(l, NodeKind::Unary) && is(r, NodeKind::Unary)) return Rule::SL1;
  // Past this line r is a Branch, which the leftOf and rightOf casts below rely on. An r over two
  // Unaries matches no later row and ends at SL5.
  if (!isUnaryOverUnary(l) || !is(r, NodeKind::Branch)) return Rule::SL5;
  if (is(leftOf(r), NodeKind::Unary) && is(rightOf(r), NodeKind::Branch)) return Rule::SL2;
  if (is(leftOf(r), NodeKind::Branch) && is(rightOf(r), NodeKind::Unary)) return Rule::SL3;
  if (is(leftOf(r), NodeKind::Branch) && is(rightOf(r), NodeKind::Branch)) return Rule::SL4;
  return Rule::SL5;
}

Rule shrinkRightRow(const Node* l, const Node* r) {
  // No counterpart of SL1 here: a Unary beside a Unary falls through to SR4.
  if (!is(l, NodeKind::Branch) || !isUnaryOverUnary(r)) return Rule::SR4;
  if (is(leftOf(l), NodeKind::Unary) && is(rightOf(l), NodeKind::Branch)) return Rule::SR1;
  if (is(leftOf(l), NodeKind::Branch) && is(rightOf(l), NodeKind::Unary)) return Rule::SR2;
  if (is(leftOf(l), NodeKind::Branch) && is(rightOf(l), NodeKind::Branch)) return Rule::SR3;
  return Rule::SR4;
}

// The row is chosen through plain pointers before either argument is moved from; each case may
// then take apart exactly the levels its row has checked.
NodeRef shrinkLeft(NodeRef l, NodeRef r, std::int32_t leftLength) {
  const Rule row = shrinkLeftRow(l.get(), r.get());
  countRule(row);
  switch (row) {
    // The height is kept: with x and y of height 1, l and r have 2, and both a Branch over them
    // and this Unary have 3.
    case Rule::SL1: {
      NodeRef x = takeChild(std::move(l));
      NodeRef y = takeChild(std::move(r));
      return makeUnary(makeBranch(std::move(x), std::move(y)));
    }
    // t3 is already a Branch as high as the new one over t1 and t2, so it moves whole.
    case Rule::SL2: {
      NodeRef t1 = takeChild(takeChild(std::move(l)));
      auto [u2, t3] = takeChildren(std::move(r));
      NodeRef t2 = takeChild(std::move(u2));
      return makeUnary(makeBranch(makeBranch(std::move(t1), std::move(t2)), std::move(t3)));
    }
    case Rule::SL3: {
      // Two takeChild calls, because the row guarantees a Unary over a Unary.
      NodeRef t1 = takeChild(takeChild(std::move(l)));
      auto [b23, u4] = takeChildren(std::move(r));
      auto [t2, t3] = takeChildren(std::move(b23));
      NodeRef t4 = takeChild(std::move(u4));
      return makeUnary(makeBranch(makeBranch(std::move(t1), std::move(t2)),
                                  makeBranch(std::move(t3), std::move(t4))));
    }
    case Rule::SL4: {  // the inner Unary x moves whole
      NodeRef x = takeChild(std::move(l));
      auto [y, z] = takeChildren(std::move(r));
      return makeBranch(makeBranch(std::move(x), std::move(y)), makeUnary(std::move(z)));
    }
    default:  // SL5
      return makeBranchWithLength(leftLength, std::move(l), std::move(r));
  }
}

NodeRef shrinkRight(NodeRef l, NodeRef r, std::int32_t leftLength) {
  const Rule row = shrinkRightRow(l.get(), r.get());
  countRule(row);
  switch (row) {
    case Rule::SR1: {
      auto [u1, b23] = takeChildren(std::move(l));
      NodeRef t1 = takeChild(std::move(u1));
      auto [t2, t3] = takeChildren(std::move(b23));
      NodeRef t4 = takeChild(takeChild(std::move(r)));
      return makeUnary(makeBranch(makeBranch(std::move(t1), std::move(t2)),
                                  makeBranch(std::move(t3), std::move(t4))));
    }
    // x, a Branch, moves whole; only the lone t2 and t4 are paired anew, which puts them level
    // with x.
    case Rule::SR2: {
      auto [x, u2] = takeChildren(std::move(l));
      NodeRef t2 = takeChild(std::move(u2));
      NodeRef t4 = takeChild(takeChild(std::move(r)));
      return makeUnary(makeBranch(std::move(x), makeBranch(std::move(t2), std::move(t4))));
    }
    // x gets a Unary of its own so that it stands level with the Branch over y and z.
    case Rule::SR3: {  // z moves whole
      auto [x, y] = takeChildren(std::move(l));
      NodeRef z = takeChild(std::move(r));
      return makeBranch(makeUnary(std::move(x)), makeBranch(std::move(y), std::move(z)));
    }
    default:  // SR4
      return makeBranchWithLength(leftLength, std::move(l), std::move(r));
  }
}

}  // namespace ropebench
