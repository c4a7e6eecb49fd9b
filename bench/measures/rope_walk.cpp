/*
 * Visits a rope's leaves to sum up their depths or hash their text.
 */
#include "measures/rope_walk.h"

#include "rope/node_view.h"

namespace ropebench::bench {

LeafDepths leafDepths(const Rope& rope) {
  LeafDepths depths;
  double total = 0;
  auto visit = [&](const Leaf&, int depth) {
    ++depths.leaves;
    total += depth;
    if (depth > depths.deepest) depths.deepest = depth;
  };
  forEachLeaf(rope, visit);
  // Depths 2, 2 and 5 give 3; no leaves give 0.
  depths.mean = depths.leaves ? total / static_cast<double>(depths.leaves) : 0;
  return depths;
}

Fingerprint fingerprint(const Rope& rope) {
  Fingerprint print;
  auto visit = [&](const Leaf& leaf, int) {
    // The hash runs on byte by byte, so "ab" then "c" gives the same print as "abc", however
    // leaves split it.
    forEachTextPart(leaf, [&](std::string_view part) { print.add(part); });
  };
  forEachLeaf(rope, visit);
  return print;
}

Fingerprint fingerprint(std::string_view document) {
  Fingerprint print;
  print.add(document);
  return print;
}

}  // namespace ropebench::bench
