// Erases shared by the tests that check them in different ways: one for every erase rule
// and edge case, with the shape it must give. The allocation-failure test runs them again
// with each allocation failing in turn.
#pragma once

#include <cstdint>

namespace ropebench::test_support {

struct EraseCase {
  const char* name;
  const char* before;  // "" is the empty rope
  std::int32_t position;
  std::int32_t length;
  const char* after;
};

inline constexpr EraseCase kEraseCases[] = {
    // E2: a leaf keeps what is left.
    {"inside a leaf", "L(10)", 3, 4, "L(6)"},
    {"at the front of a leaf", "B(10,L(10),L(1020))", 10, 5, "B(10,L(10),L(1015))"},
    {"at the end of a leaf", "B(10,L(10),L(1020))", 5, 5, "B(5,L(5),L(1020))"},
    {"inside a long leaf", "B(3000,L(3000),L(10))", 100, 50, "B(2950,L(2950),L(10))"},
    // The sibling merge after an erase, padded, and the Unary taken out at the top.
    {"what is left merges with its sibling", "B(1000,L(1000),L(1000))", 0, 980, "L(1020)"},
    // SL1 then takes the padding out at the root.
    {"a merge one level down", "B(2000,B(1000,L(1000),L(1000)),U(L(1000)))", 0, 980,
     "B(1020,L(1020),L(1000))"},
    // The same from inside the leaf; below Branches only, the level above the merge shrinks
    // by SL5 or SR4 and every level above that keeps its shape.
    {"from inside a leaf, the rest merges with its sibling", "B(1000,L(1000),L(1000))", 10, 980,
     "L(1020)"},
    {"a merge on the left, below Branches only", "B(1020,B(20,B(10,L(10),L(10)),L(1000)),L(1000))",
     5, 2, "B(1018,B(18,U(L(18)),L(1000)),L(1000))"},
    {"a merge below a Unary, which SL1 takes out",
     "B(1020,U(B(20,B(10,L(10),L(10)),L(1000))),U(L(1000)))", 5, 2,
     "B(1018,B(18,U(L(18)),L(1000)),L(1000))"},
    {"a merge on the right, below Branches only",
     "B(1000,L(1000),B(1000,L(1000),B(10,L(10),L(10))))", 2005, 2,
     "B(1000,L(1000),B(1000,L(1000),U(L(18))))"},
    // E1: an emptied leaf goes, its Branch keeps the other side padded.
    {"a whole leaf beside a leaf", "B(1000,L(1000),L(1000))", 0, 1000, "L(1000)"},
    {"a whole leaf beside a Branch", "B(10,L(10),B(1000,L(1000),L(1000)))", 0, 10,
     "B(1000,L(1000),L(1000))"},
    {"a whole leaf one level down", "B(2000,B(1000,L(1000),L(1000)),B(1000,L(1000),L(1000)))", 1000,
     1000, "B(1000,U(L(1000)),B(1000,L(1000),L(1000)))"},
    {"a whole leaf below a Unary", "B(10,L(10),U(L(5)))", 10, 5, "L(10)"},
    // No row on the right takes a padded Unary beside a Unary out.
    {"a whole leaf, padded beside Unaries",
     "B(2000,U(B(1000,L(1000),L(1000))),B(10,L(10),U(L(1000))))", 2000, 10,
     "B(2000,U(B(1000,L(1000),L(1000))),U(U(L(1000))))"},
    // Ranges over several leaves.
    {"across two leaves", "B(1000,L(1000),L(1000))", 990, 20, "B(990,L(990),L(990))"},
    {"across many leaves",
     "B(3000,B(2000,B(1000,L(1000),L(1000)),U(L(1000))),U(B(1000,L(1000),L(1000))))", 500, 4000,
     "B(500,U(L(500)),U(L(500)))"},
    {"the whole document",
     "B(3000,B(2000,B(1000,L(1000),L(1000)),U(L(1000))),U(B(1000,L(1000),L(1000))))", 0, 5000,
     "L(0)"},
    // The empty last leaf that a first long insert leaves.
    {"a merge reaches the empty last leaf", "B(1025,L(1025),L(0))", 1000, 25, "L(1000)"},
    {"all but the empty last leaf", "B(1025,L(1025),L(0))", 0, 1025, "L(0)"},
    // Empty and clamped ranges.
    {"an empty range", "B(10,L(10),L(1020))", 5, 0, "B(10,L(10),L(1020))"},
    {"a range in front of the document", "L(10)", -10, 5, "L(10)"},
    {"a range past the end", "L(10)", 12, 5, "L(10)"},
    {"a range from before the front", "L(20)", -5, 10, "L(15)"},
    {"a range past the end is cut there", "L(20)", 15, 100, "L(15)"},
    {"the empty rope", "", 0, 10, "L(0)"},
};

}  // namespace ropebench::test_support
