// Trees in a compact notation, for reading and writing rope shapes in tests:
//   L(10)          a leaf of 10 bytes      L(a*10)   a leaf of ten 'a' bytes
//   U(x)           a Unary over x          B(10,x,y) a Branch with leftLength 10
// Printed shapes give leaf lengths only: B(10,L(10),U(L(4))).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rope/rope.h"

namespace ropebench::test_support {

// Builds a rope from the notation. Leaves given as L(n) are filled with a letter of
// their own ('a' for the first, 'b' for the next, ...), so the document shows order.
Rope parseRope(std::string_view shape);

// B(10,L(10),U(U(...U(L(10))...))) with `levels` Unaries over the right leaf: past 64,
// deeper than a descent or a finger records without moving to the heap.
std::string deepShape(int levels);
// A left spine of `levels` Branches, each with a 10-byte leaf on its right: a tree far
// deeper than the depth guard allows its length, whose walk keeps a right side pending
// at every level.
std::string combShape(int levels);

std::string printShape(const Node* node);
inline std::string printShape(const Rope& rope) {
  return printShape(rope.root());
}

// The document, joined from flatten; and the leaf texts one by one.
std::string documentOf(const Rope& rope);
std::vector<std::string> leafTexts(const Rope& rope);

struct ShapeCensus {
  int leaves = 0, emptyLeaves = 0, longLeaves = 0, longestLeaf = 0;
  int branches = 0, unaries = 0;
  int shallowest = 1 << 30, deepest = 0;
};
ShapeCensus census(const Rope& rope);

// The structure checks of treeFault (rope/validate.h), depth aside: hand-built trees in the
// tests may be deeper than the depth guard allows. A description of the first fault, or "".
std::string invariantFault(const Rope& rope);

}  // namespace ropebench::test_support
