// Inserts shared by the tests that check them in different ways: one for every leaf rule,
// growing and shrinking rule and edge case of insertion, with the shape it must give; and
// inserts that fail half-way up, with the node whose full reference count makes them
// fail. The allocation-failure test runs both again with each allocation failing in turn.
#pragma once

#include <cstdint>
#include <string>

#include "rope/rope.h"

namespace ropebench::test_support {

struct InsertCase {
  const char* name;
  const char* before;  // "" is the empty rope
  std::int32_t position;
  std::int32_t length;  // of the inserted text, all 'S'
  const char* after;
};

inline constexpr InsertCase kInsertCases[] = {
    // The leaf rules, rows 1 to 8.
    {"row 1 prepends", "L(10)", 0, 3, "L(13)"},
    {"row 1 takes a negative position", "L(10)", -5, 3, "L(13)"},
    {"row 2 pairs in front", "L(1000)", 0, 100, "B(100,L(100),L(1000))"},
    {"row 3 appends", "L(10)", 10, 3, "L(13)"},
    {"row 3 takes a position past the end", "L(10)", 50, 3, "L(13)"},
    {"row 4 pairs behind", "L(1000)", 1000, 100, "B(1000,L(1000),L(100))"},
    {"row 5 fills to exactly 1024", "L(1000)", 500, 24, "L(1024)"},
    {"row 6 at 1025", "L(1000)", 500, 25, "B(525,L(525),L(500))"},
    {"row 6 joins the piece before", "L(1000)", 1, 100, "B(101,L(101),L(999))"},
    {"row 7 joins the piece after", "L(1000)", 999, 100, "B(999,L(999),L(101))"},
    {"row 8 splits three ways", "L(3000)", 1500, 1, "B(1501,B(1500,L(1500),L(1)),U(L(1500)))"},
    // The empty rope.
    {"small text into the empty rope", "", 0, 3, "L(3)"},
    {"long text into the empty rope keeps the empty leaf", "", 0, 1025, "B(1025,L(1025),L(0))"},
    // Sibling merges, boundaries, positions out of range.
    {"merge after insert at 0", "B(10,L(10),L(10))", 0, 3, "L(23)"},
    {"merge after insert at 5", "B(10,L(10),L(10))", 5, 3, "L(23)"},
    {"merge after insert at the boundary", "B(10,L(10),L(10))", 10, 3, "L(23)"},
    {"merge after insert at 15", "B(10,L(10),L(10))", 15, 3, "L(23)"},
    {"merge after insert at the end", "B(10,L(10),L(10))", 20, 3, "L(23)"},
    {"merge loses a level on one side only", "B(20,B(10,L(10),L(10)),B(10,L(10),L(10)))", 0, 3,
     "B(23,L(23),B(10,L(10),L(10)))"},
    {"the boundary goes right", "B(10,L(10),L(1020))", 10, 5, "B(15,B(10,L(10),L(5)),U(L(1020)))"},
    {"negative position goes before the document", "B(10,L(10),L(10))", -7, 2, "L(22)"},
    {"inside the last leaf, too long to merge", "B(10,L(10),L(1020))", 1000, 2,
     "B(10,L(10),L(1022))"},
    {"at the end appends", "B(10,L(10),L(1020))", 1030, 2, "B(10,L(10),L(1022))"},
    {"past the end appends", "B(10,L(10),L(1020))", 5000, 2, "B(10,L(10),L(1022))"},
    {"an empty left leaf is passed over, then merged", "B(0,L(0),L(1020))", 0, 2, "L(1022)"},
    {"empty text still takes the leaf path", "B(10,L(10),L(10))", 5, 0, "L(20)"},
    // The leaf limit inside a Branch: a grown leaf of exactly 1024 bytes stays in place
    // and a merge to exactly 1024 happens; at 1025 the leaf splits and no merge happens.
    {"grows to 1024 at the front of a leaf, no merge", "B(10,L(10),L(1000))", 10, 24,
     "B(10,L(10),L(1024))"},
    {"grows to 1024 inside a leaf, no merge", "B(10,L(10),L(1000))", 510, 24,
     "B(10,L(10),L(1024))"},
    {"grows to 1024 at the end of a leaf, no merge", "B(10,L(10),L(1000))", 1010, 24,
     "B(10,L(10),L(1024))"},
    {"grows to 1025 at the front of a leaf", "B(10,L(10),L(1000))", 10, 25,
     "B(35,B(10,L(10),L(25)),U(L(1000)))"},
    {"grows to 1025 inside a leaf", "B(10,L(10),L(1000))", 510, 25,
     "B(535,B(10,L(10),L(525)),U(L(500)))"},
    {"grows to 1025 at the end of a leaf", "B(10,L(10),L(1000))", 1010, 25,
     "B(1010,B(10,L(10),L(1000)),U(L(25)))"},
    {"merges to exactly 1024 from the left leaf", "B(10,L(10),L(1000))", 5, 14, "L(1024)"},
    {"merges to exactly 1024 from the right leaf", "B(10,L(10),L(1000))", 1010, 14, "L(1024)"},
    {"no merge at 1025 from the left leaf", "B(10,L(10),L(1000))", 5, 15, "B(25,L(25),L(1000))"},
    {"no merge at 1025 from the right leaf", "B(10,L(10),L(1000))", 1010, 15,
     "B(10,L(10),L(1015))"},
    {"merges to exactly 1024 one level down", "B(1010,B(10,L(10),L(1000)),L(1000))", 5, 14,
     "B(1024,L(1024),L(1000))"},
    {"no merge at 1025 one level down", "B(1010,B(10,L(10),L(1000)),L(1000))", 1005, 15,
     "B(1025,B(10,L(10),L(1015)),L(1000))"},
    {"merges with an empty leaf to exactly 1024", "B(0,L(0),L(1000))", 0, 24, "L(1024)"},
    // Growing rules.
    {"GL1", "B(1000,L(a*1000),L(c*1000))", 0, 100, "B(1100,B(100,L(100),L(1000)),U(L(1000)))"},
    {"GL2", "B(2000,B(1000,L(a*1000),L(b*1000)),U(L(c*1000)))", 0, 100,
     "B(1100,B(100,L(100),L(1000)),B(1000,L(1000),L(1000)))"},
    {"GL3", "B(2000,B(1000,L(a*1000),L(b*1000)),L(c*1000))", 0, 100,
     "B(2100,B(1100,B(100,L(100),L(1000)),U(L(1000))),U(L(1000)))"},
    {"GR1", "B(1000,L(a*1000),L(b*1000))", 2000, 100, "B(2000,B(1000,L(1000),L(1000)),U(L(100)))"},
    {"GR2", "B(1000,U(L(a*1000)),B(1000,L(b*1000),L(c*1000)))", 3000, 100,
     "B(2000,B(1000,L(1000),L(1000)),B(1000,L(1000),L(100)))"},
    {"GR3", "B(1000,L(a*1000),B(1000,L(b*1000),L(c*1000)))", 3000, 100,
     "B(2000,B(1000,L(1000),U(L(1000))),U(B(1000,L(1000),L(100))))"},
    {"U1", "B(1000,L(a*1000),U(L(b*1000)))", 2000, 100, "B(1000,L(1000),B(1000,L(1000),L(100)))"},
    {"U2", "B(1000,L(x*1000),U(L(a*3000)))", 2500, 1,
     "B(1000,L(1000),B(1501,B(1500,L(1500),L(1)),U(L(1500))))"},
    // Shrinking rules.
    {"SL1, then the root drops its Unary", "B(20,U(B(10,L(a*10),L(b*10))),U(L(z*1000)))", 0, 3,
     "B(23,L(23),L(1000))"},
    {"SL2", "B(20,U(U(B(10,L(a*10),L(b*10)))),B(1000,U(L(c*1000)),B(1000,L(d*1000),L(e*1000))))", 0,
     3, "B(1023,B(23,L(23),L(1000)),B(1000,L(1000),L(1000)))"},
    {"SL3", "B(20,U(U(B(10,L(a*10),L(b*10)))),B(2000,B(1000,L(c*1000),L(d*1000)),U(L(e*1000))))", 0,
     3, "B(1023,B(23,L(23),L(1000)),B(1000,L(1000),L(1000)))"},
    {"SL4",
     "B(20,U(U(B(10,L(a*10),L(b*10)))),"
     "B(2000,B(1000,L(c*1000),L(d*1000)),B(1000,L(e*1000),L(f*1000))))",
     0, 3, "B(2023,B(23,U(L(23)),B(1000,L(1000),L(1000))),U(B(1000,L(1000),L(1000))))"},
    {"SL5", "B(20,U(B(10,L(a*10),L(b*10))),L(z*1000))", 0, 3, "B(23,U(L(23)),L(1000))"},
    {"SR1", "B(3000,B(1000,U(L(a*1000)),B(1000,L(b*1000),L(c*1000))),U(U(B(10,L(d*10),L(e*10)))))",
     3000, 3, "B(2000,B(1000,L(1000),L(1000)),B(1000,L(1000),L(23)))"},
    {"SR2", "B(3000,B(2000,B(1000,L(a*1000),L(b*1000)),U(L(c*1000))),U(U(B(10,L(d*10),L(e*10)))))",
     3000, 3, "B(2000,B(1000,L(1000),L(1000)),B(1000,L(1000),L(23)))"},
    {"SR3",
     "B(4000,B(2000,B(1000,L(a*1000),L(b*1000)),B(1000,L(c*1000),L(d*1000))),"
     "U(U(B(10,L(e*10),L(f*10)))))",
     4000, 3, "B(2000,U(B(1000,L(1000),L(1000))),B(2000,B(1000,L(1000),L(1000)),U(L(23))))"},
    {"no SL1 counterpart on the right", "B(1000,U(L(z*1000)),U(B(10,L(a*10),L(b*10))))", 1000, 3,
     "B(1000,U(L(1000)),U(L(23)))"},
};

// Inserts whose way holds a node that cannot take one more reference.
struct FailedInsertCase {
  const char* name;
  const char* shape;
  bool handedOver;       // after a shape-keeping edit at 0, so the top is unique, the rest shared
  const char* fullNode;  // the way to it from the root: L, R (Branch sides), U (Unary child)
  std::int32_t position;
  std::int32_t length;
};

inline constexpr FailedInsertCase kFailedInserts[] = {
    {"the leaf, below a shared root", "B(10,L(10),L(1020))", false, "R", 10, 5},
    {"the sibling, at the root's join", "B(1000,L(1000),L(1000))", false, "R", 0, 100},
    {"the sibling, one level down", "B(10,L(10),B(1000,L(1000),L(1000)))", false, "RR", 10, 100},
    {"the sibling, below a unique top", "B(10,L(10),B(1000,L(1000),L(1000)))", true, "RR", 11, 100},
    {"the leaf, below a unique top", "B(10,L(10),B(1000,L(1000),L(1000)))", true, "RL", 11, 100},
    {"the leaf, under a Unary below a unique top", "B(10,L(10),U(L(1000)))", true, "RU", 1011, 100},
    // The leaf keeps its shape: the fast path copies the shared part of the way.
    {"a sibling on a copied way", "B(100,L(100),L(1000))", false, "R", 0, 3},
    {"a sibling on a copied way below a unique top", "B(10,L(10),B(100,L(100),L(1000)))", true,
     "RR", 11, 3},
};

// The rope a case starts from: "" is the empty rope, anything else a shape (shape.h).
Rope caseRope(const char* shape);
// A case's name as a test name: its runs of letters and digits joined by single '_'s
// ("the leaf, below" gives "the_leaf_below").
std::string caseTestName(const char* name);

}  // namespace ropebench::test_support
