/*
 * Turns shape text into ropes and back, and sums up a rope's nodes for assertions. parseRope runs
 * one Parser over the text by recursive descent, checks that nothing is left over and hands the
 * root to ropeFromRoot; print walks a tree the other way, recursing on the node kind. deepShape
 * and combShape just compose text, which becomes a rope through parseRope. The remaining functions
 * read a finished rope through flatten, forEachNode or treeFault.
 */
#include "shape.h"

#include <stdexcept>

#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"
#include "rope/node_view.h"
#include "rope/validate.h"

namespace ropebench::test_support {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  NodeRef node() {
    char kind = next();
    expect('(');
    NodeRef built;
    if (kind == 'L') {
      built = leaf();
    } else if (kind == 'U') {
      built = makeUnary(node());
    } else if (kind == 'B') {
      std::int32_t leftLength = number();
      expect(',');
      // The sides are parsed into locals because C++ leaves the order of argument evaluation open,
      // and the left must come first, both to follow the text and to get the earlier letter.
      NodeRef left = node();
      expect(',');
      NodeRef right = node();
      built = makeBranchWithLength(leftLength, std::move(left), std::move(right));
    } else {
      throw std::invalid_argument("unknown node kind in " + std::string(text_));
    }
    expect(')');
    return built;
  }

  void end() {
    // Spaces after the last parenthesis count as trailing text too, since at_ is compared without
    // skipping them.
    if (at_ != text_.size()) throw std::invalid_argument("trailing text in " + std::string(text_));
  }

 private:
  NodeRef leaf() {
    // A leaf that names its letter still uses up a count: in B(3,L(x*3),L(2)) the second leaf is
    // filled with 'b'. After 26 leaves the letters start over.
    char fill = char('a' + leafCount_++ % 26);
    // Peeks past one character for the '*', so that L(10) keeps its first digit for number().
    if (at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
      fill = next();
      expect('*');
    }
    return makeOwnedLeaf(std::string(std::size_t(number()), fill));
  }
  // Reads from at_ itself, with no space skipped first; where no digit stands it consumes nothing
  // and gives 0.
  std::int32_t number() {
    std::int32_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      value = value * 10 + (text_[at_++] - '0');
    }
    return value;
  }
  char next() {
    skipSpace();
    if (at_ >= text_.size()) throw std::invalid_argument("shape ends early: " + std::string(text_));
    return text_[at_++];
  }
  void expect(char c) {
    if (next() != c)
      throw std::invalid_argument(std::string("expected ") + c + " in " + std::string(text_));
  }
  void skipSpace() {
    while (at_ < text_.size() && text_[at_] == ' ')
      ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int leafCount_ = 0;
};

void print(const Node* node, std::string& out) {
  switch (node->kind()) {
    case NodeKind::Leaf:
      out += "L(";
      out += std::to_string(asLeaf(node)->length);
      out += ')';
      return;
    case NodeKind::Unary:
      out += "U(";
      print(asUnary(node)->child, out);
      out += ')';
      return;
    case NodeKind::Branch:
      out += "B(";
      out += std::to_string(asBranch(node)->leftLength);
      out += ',';
      print(asBranch(node)->left, out);
      out += ',';
      print(asBranch(node)->right, out);
      out += ')';
      return;
    // Intermediate nodes are named without their parts, so this text does not parse back.
    case NodeKind::LeafPair:
      out += "LeafPair";
      return;
    case NodeKind::Triple:
      out += "Triple";
      return;
  }
}

}  // namespace

std::string deepShape(int levels) {
  std::string shape = "B(10,L(10),";
  for (int i = 0; i < levels; ++i)
    shape += "U(";
  shape += "L(10)";
  shape += std::string(std::size_t(levels), ')');
  return shape + ")";
}

std::string combShape(int levels) {
  std::string shape = "L(10)";
  // The shape wrapped at step i holds i + 1 leaves of 10 bytes, hence the leftLength: combShape(2)
  // gives B(20,B(10,L(10),L(10)),L(10)).
  for (int i = 0; i < levels; ++i)
    shape = "B(" + std::to_string(10 * (i + 1)) + "," + shape + ",L(10))";
  return shape;
}

Rope parseRope(std::string_view shape) {
  Parser parser(shape);
  NodeRef root = parser.node();
  parser.end();
  return ropeFromRoot(std::move(root));
}

std::string printShape(const Node* node) {
  std::string out;
  print(node, out);
  return out;
}

std::string documentOf(const Rope& rope) {
  std::string document;
  for (std::string_view text : flatten(rope))
    document += text;
  return document;
}

std::vector<std::string> leafTexts(const Rope& rope) {
  std::vector<std::string> texts;
  for (std::string_view text : flatten(rope))
    texts.emplace_back(text);
  return texts;
}

ShapeCensus census(const Rope& rope) {
  ShapeCensus c;
  forEachNode(rope, [&](const Node& node, int depth) {
    switch (node.kind()) {
      case NodeKind::Leaf: {
        const int length = asLeaf(&node)->length;
        ++c.leaves;
        c.emptyLeaves += length == 0;
        // Strictly above 1024, so a leaf of exactly 1024 bytes is not long.
        c.longLeaves += length > 1024;
        c.longestLeaf = std::max(c.longestLeaf, length);
        c.shallowest = std::min(c.shallowest, depth);
        c.deepest = std::max(c.deepest, depth);
        return;
      }
      case NodeKind::Unary:
        ++c.unaries;
        return;
      default:
        ++c.branches;
        return;
    }
  });
  return c;
}

std::string invariantFault(const Rope& rope) {
  return treeFault(rope, TreeChecks::Structure);
}

}  // namespace ropebench::test_support
