// Which balancing rules fired (and which states the finger's gap went through), counted only in
// builds made to find out (ROPEBENCH_RULE_COUNTS): the randomized tests and the fuzzer report them
// (rule_counts.h), so one can see which rare rows a run reached. Elsewhere countRule compiles to
// nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ropebench {

enum class Rule : std::uint8_t {
  Row1,
  Row2,
  Row3,
  Row4,
  Row5,
  Row6,
  Row7,
  Row8,
  SiblingMerge,
  U1,
  U2,
  U3,
  GL1,
  GL2,
  GL3,
  GL4,
  GR1,
  GR2,
  GR3,
  GR4,
  SL1,
  SL2,
  SL3,
  SL4,
  SL5,
  SR1,
  SR2,
  SR3,
  SR4,
  // The erase rules: a leaf emptied (E1) or cut (E2); a sibling merge after an erase,
  // padded (EraseMerge); a Branch over an emptied subtree, its other side padded
  // (DropEmptied).
  E1,
  E2,
  EraseMerge,
  DropEmptied,
  DepthGuard,  // an erase that rebuilt a tree grown too deep (depth_guard.h)
  // Not balancing rules but the states of the finger's gap (finger.h), counted alike so
  // that the randomized tests can show they reach them: an insert behind or ahead of an
  // open gap, at the leaf's front or end with the gap elsewhere, a seal that closed a
  // gap inside the leaf, and a leaf that moved to a larger buffer under the finger.
  GapBehind,
  GapAhead,
  GapToFront,
  GapToEnd,
  GapSealed,
  FingerRegrown,
  // Deletions the finger took: inside the gap's reach (no byte moves) or after moving it.
  GapErased,
  GapMovedToErase,
  // The joins of concat and split (join.h): an edge leaf that takes the other side's leaf
  // (J1), two sides of one height under a new Branch (J2), the shorter side paired with a
  // subtree down the taller side's right spine (J3) or left spine (J4); and a leaf that a
  // split cuts in two (SplitCut).
  J1,
  J2,
  J3,
  J4,
  SplitCut,
  Count,
};

#if ROPEBENCH_RULE_COUNTS
std::array<std::uint64_t, std::size_t(Rule::Count)>& ruleCounts();
inline void countRule(Rule rule) {
  ++ruleCounts()[std::size_t(rule)];
}
#else
inline void countRule(Rule) {}
#endif

}  // namespace ropebench
