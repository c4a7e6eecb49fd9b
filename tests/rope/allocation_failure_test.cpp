// An insert or an erase that runs out of memory part-way. Each request the insert makes of the
// system (system_memory.h) is made to fail in turn, the first, then the second, and so on until the
// insert gets through: every failure must reach the caller as std::bad_alloc, leave every other
// rope exactly as it was (document, shape, reference counts) and leave nothing allocated that was
// not before. The inserts cover every leaf rule, growing and shrinking rule and edge case, paths
// copied below a shared root and below a unique top, the finger, paths deeper than their inline
// room, and texts longer than 1024 bytes.
//
// In the sanitizer build every node and text block is a request of its own, so each one
// fails in turn, and LeakSanitizer looks for anything else left behind. With pools, nodes
// and short texts come from chunks, and what fails there is a chunk refill, a heap text,
// the finger or a deep path's arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "erase_cases.h"
#include "fail_edit_request.h"
#include "insert_cases.h"
#include "live_counts.h"
#include "memory/memory.h"
#include "memory/system_memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/node.h"
#include "rope/node_view.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::caseRope;
using test_support::collectCounts;
using test_support::documentOf;
using test_support::kEveryBlockFromTheSystem;
using test_support::Live;
using test_support::live;
using test_support::printShape;

// How the failing insert gets its rope.
enum class Given {
  Copy,          // insert(kept, ...): kept must stay as it was
  HandedOver,    // insert(std::move(rope), ...) of a rope nobody else holds
  SharingBelow,  // handed over after an edit at 0: its top is its own, the rest is kept's
};

struct Edit {
  std::int32_t position;
  std::int32_t length;  // of a text of 'S', or of the range erased
  bool erases = false;
};

struct Case {
  std::string name;
  std::string shape;  // "" is the empty rope
  Given given;
  std::vector<Edit> warmUp;  // handed-over inserts before the rope is given: a finger, a path
  Edit edit;
  // The insert asks the system for memory whatever the build: heap texts, the finger, deep
  // paths. (With pools, other inserts may find all they need in the pools.)
  bool asksTheSystemInEveryBuild = false;
  bool buildsNothing = false;  // an erase that builds no node
  // The insert references the text (insertBorrowed) instead of copying it (insert), which
  // then dies as soon as the insert returns.
  bool borrows = false;
  // The warm-up edits go to copies, each dropping the version before: the leaves they
  // edit become leaves of pieces.
  bool warmUpOnCopies = false;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Texts that may be borrowed must outlive every rope: views of one text that lives as long
// as the test.
std::string_view textOf(std::int32_t length) {
  static const std::string letters(4096, 'S');
  return std::string_view(letters).substr(0, std::size_t(length));
}

Rope startingRope(const Case& c) {
  Rope rope = caseRope(c.shape.c_str());
  for (const Edit& e : c.warmUp) {
    rope = c.warmUpOnCopies ? insert(Rope(rope), e.position, std::string(textOf(e.length)))
                            : insert(std::move(rope), e.position, textOf(e.length));
  }
  return rope;
}

// The rope the insert is given; `kept` is the one another holder keeps (the empty rope
// when nobody does).
Rope givenRope(const Case& c, const Rope& kept) {
  switch (c.given) {
    case Given::Copy:
      return emptyRope();  // unused: the insert gets a copy of kept
    case Given::HandedOver:
      return startingRope(c);
    case Given::SharingBelow:
      return insert(kept, 0, "x");
  }
  return emptyRope();
}

struct Snapshot {
  std::string shape, document;
  std::vector<std::uint32_t> counts;
  bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const Rope& rope) {
  Snapshot s{printShape(rope), documentOf(rope), {}};
  collectCounts(rope.root(), s.counts);
  return s;
}
void PrintTo(const Snapshot& s, std::ostream* out) {
  *out << s.shape << " holding " << s.document.size() << " bytes, counts";
  for (std::uint32_t count : s.counts)
    *out << ' ' << count;
}

// The case's insert, with the nth request to the system failing (0: none). Returns the
// result, or nothing when std::bad_alloc came out.
std::optional<Rope> run(const Case& c, const Rope& kept, Rope rope, std::size_t nth,
                        bool& failureCame) {
  const std::string_view text = textOf(c.edit.length);
  std::optional<Rope> result;
  test_support::failEditRequest(nth);
  try {
    if (c.edit.erases) {
      result = c.given == Given::Copy ? erase(kept, c.edit.position, c.edit.length)
                                      : erase(std::move(rope), c.edit.position, c.edit.length);
    } else if (c.borrows) {
      result = c.given == Given::Copy ? insertBorrowed(kept, c.edit.position, text)
                                      : insertBorrowed(std::move(rope), c.edit.position, text);
    } else {
      // Overwritten and freed once the insert returns: the rope must hold a copy.
      std::string temporary(text);
      result = c.given == Given::Copy ? insert(kept, c.edit.position, temporary)
                                      : insert(std::move(rope), c.edit.position, temporary);
      std::fill(temporary.begin(), temporary.end(), '#');
    }
  } catch (const std::bad_alloc&) {
  }
  failureCame = nth != 0 && systemRequestsUntilFailure() == 0;
  failSystemRequest(0);
  return result;
}

class AllocationFailure : public testing::TestWithParam<Case> {};

TEST_P(AllocationFailure, EachFailureRaisesAndLeavesEveryRopeAsItWas) {
  const Case& c = GetParam();
  const Live atStart = live();
  std::string expectedShape, expectedDocument;
  {
    Rope kept = c.given == Given::HandedOver ? emptyRope() : startingRope(c);
    bool failureCame = false;
    std::optional<Rope> result = run(c, kept, givenRope(c, kept), 0, failureCame);
    ASSERT_TRUE(result.has_value());
    expectedShape = printShape(*result);
    expectedDocument = documentOf(*result);
  }

  std::size_t failures = 0;
  for (std::size_t nth = 1;; ++nth) {
    SCOPED_TRACE("request " + std::to_string(nth) + " fails");
    ASSERT_LT(nth, 1000u) << "the insert never got through";
    Rope kept = c.given == Given::HandedOver ? emptyRope() : startingRope(c);
    const Snapshot keptBefore = snapshot(kept);
    const Live beforeInsert = live();
    bool failureCame = false;
    std::optional<Rope> result = run(c, kept, givenRope(c, kept), nth, failureCame);
    if (result.has_value()) {
      ASSERT_FALSE(failureCame) << "a failed request did not reach the caller";
      EXPECT_EQ(printShape(*result), expectedShape);
      EXPECT_EQ(documentOf(*result), expectedDocument);
      result.reset();
      EXPECT_EQ(snapshot(kept), keptBefore);
      EXPECT_EQ(live(), beforeInsert);
      break;
    }
    ASSERT_TRUE(failureCame) << "std::bad_alloc without a failed request";
    ++failures;
    EXPECT_EQ(snapshot(kept), keptBefore);
    EXPECT_EQ(live(), beforeInsert) << "left live by the failed insert";
  }
  EXPECT_EQ(live(), atStart);
  // Every copy builds at least one node, and with pools bypassed each node is a request.
  if (c.asksTheSystemInEveryBuild ||
      (kEveryBlockFromTheSystem && c.given == Given::Copy && !c.buildsNothing)) {
    EXPECT_GT(failures, 0u) << "no request to fail";
  }
}

const char* givenName(Given given) {
  switch (given) {
    case Given::Copy:
      return "copy";
    case Given::HandedOver:
      return "handed_over";
    case Given::SharingBelow:
      return "sharing_below";
  }
  return "";
}

std::string deepShapeForErase() {
  return test_support::deepShape(70);
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const test_support::InsertCase& c : test_support::kInsertCases) {
    for (Given given : {Given::Copy, Given::HandedOver, Given::SharingBelow})
      cases.push_back({c.name, c.before, given, {}, {c.position, c.length}});
  }
  for (const test_support::EraseCase& c : test_support::kEraseCases) {
    for (Given given : {Given::Copy, Given::HandedOver, Given::SharingBelow}) {
      // An erase of nothing, or of everything (the result is the empty rope's leaf).
      const bool buildsNothing = *c.before == '\0' || std::string_view(c.before) == c.after ||
                                 std::string_view(c.after) == "L(0)";
      cases.push_back({std::string("erase ") + c.name,
                       c.before,
                       given,
                       {},
                       {c.position, c.length, true},
                       false,
                       buildsNothing});
    }
  }
  // Erases the finger takes: in its gap, after a descent that records it, and in a
  // borrowed text that must first move to a buffer of its own.
  cases.push_back({"erase at the finger",
                   "B(1000,L(1000),L(100))",
                   Given::HandedOver,
                   {{1005, 2}},
                   {1003, 3, true}});
  cases.push_back({"erase with a first finger",
                   "B(1000,L(1000),L(100))",
                   Given::HandedOver,
                   {},
                   {1003, 3, true},
                   !kPathCopyBuild});
  cases.push_back(
      {"erase in a deep leaf", deepShapeForErase(), Given::HandedOver, {}, {12, 3, true}, true});
  // Erases that change the shape of a tree too deep for its length, so that the depth
  // guard rebuilds it over its leaves: its nodes, and the room of its walk.
  for (Given given : {Given::Copy, Given::HandedOver, Given::SharingBelow}) {
    cases.push_back({"erase rebuilds a tree too deep",
                     test_support::combShape(70),
                     given,
                     {},
                     {0, 10, true},
                     true});
  }
  for (const test_support::FailedInsertCase& c : test_support::kFailedInserts) {
    cases.push_back({c.name,
                     c.shape,
                     c.handedOver ? Given::SharingBelow : Given::Copy,
                     {},
                     {c.position, c.length}});
  }
  // A rope's first handed-over insert that keeps the leaf's shape records a finger (not in
  // the path-copying build, which keeps none).
  cases.push_back({"a first finger",
                   "B(1000,L(1000),L(100))",
                   Given::HandedOver,
                   {},
                   {1005, 2},
                   !kPathCopyBuild});
  // The finger finds the leaf (the root; behind a right turn; behind a left turn, whose
  // leftLength it raises), and the leaf's 64-byte buffer is then too small.
  const Case outgrown[] = {
      {"the root", "L(60)", Given::HandedOver, {{10, 1}}, {11, 10}},
      {"on the right", "B(1000,L(1000),L(60))", Given::HandedOver, {{1010, 1}}, {1011, 10}},
      {"on the left", "B(60,L(60),L(1000))", Given::HandedOver, {{10, 1}}, {11, 10}},
  };
  for (const Case& c : outgrown) {
    cases.push_back(c);
    cases.back().name = "the finger's leaf outgrows its buffer " + c.name;
  }
  // Past 64 levels the descent's path and the finger's arrays move to the heap.
  const std::string deep = test_support::deepShape(70);
  for (Given given : {Given::Copy, Given::HandedOver, Given::SharingBelow}) {
    cases.push_back({"a deep leaf keeps its shape", deep, given, {}, {12, 2}, true});
    cases.push_back({"a deep leaf splits three ways", deep, given, {}, {15, 1020}, true});
  }
  cases.push_back(
      {"a deep finger's leaf outgrows its buffer", deep, Given::HandedOver, {{12, 1}}, {13, 60}});
  // Leaves longer than 1024 bytes: their pieces are heap texts.
  for (Given given : {Given::Copy, Given::HandedOver, Given::SharingBelow}) {
    cases.push_back({"row 6 in a long leaf", "L(3000)", given, {}, {500, 100}, true});
    cases.push_back(
        {"row 8 in a long leaf beside another", "B(2000,L(2000),L(2000))", given, {}, {1000, 1}});
  }
  // Edits of a kept leaf of pieces: typing behind its typed bytes (they grow in their
  // chunk), elsewhere (a new chunk), a paste long enough to be a source of its own, a cut,
  // and one piece too many (the leaf is copied whole). Handed over, the finger gathers the
  // pieces first.
  const Case ofPieces[] = {
      {"typing behind typed bytes", "L(900)", Given::Copy, {{450, 1}}, {451, 1}},
      {"typing elsewhere", "L(900)", Given::Copy, {{450, 1}}, {200, 1}},
      {"a long paste", "L(900)", Given::Copy, {{450, 1}}, {300, 100}},
      {"a cut", "L(900)", Given::Copy, {{450, 1}}, {440, 20, true}},
      {"one piece too many", "L(900)", Given::Copy, {{100, 1}, {200, 1}, {300, 1}}, {50, 1}},
  };
  for (const Case& c : ofPieces) {
    for (Given given : {Given::Copy, Given::HandedOver, Given::SharingBelow}) {
      cases.push_back(c);
      cases.back().given = given;
      cases.back().warmUpOnCopies = true;
      cases.back().name = "a leaf of pieces: " + c.name;
    }
  }
  // Every insert again with the borrowing form, whose leaves may reference the text.
  const std::size_t owning = cases.size();
  for (std::size_t i = 0; i < owning; ++i) {
    if (cases[i].edit.erases) continue;
    cases.push_back(cases[i]);
    cases.back().borrows = true;
  }
  for (Case& c : cases) {
    c.name = std::string(c.borrows ? "borrowed_" : "") + givenName(c.given) + "_" +
             test_support::caseTestName(c.name.c_str());
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryRequestInTurn, AllocationFailure, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Random sequences of inserts and erases, handed over or into a copy whose original is kept as a
// version, a quarter of them with one of their first requests made to fail. A failure on
// a copy must leave the original as it was; after a failure on a handed-over rope (which
// is then gone) the sequence goes on from the last kept version. In the end every kept
// version still holds its document, and once all are dropped nothing is left live.
TEST(AllocationFailureInSequences, EveryVersionKeepsItsDocumentAndNothingIsLeftLive) {
  static const std::string letters = [] {
    std::string text(4096, ' ');
    std::mt19937 random(7);
    for (char& c : text)
      c = char('a' + random() % 26);
    return text;
  }();
  const Live atStart = live();
  std::size_t failed = 0;
  for (unsigned seed = 0; seed < 12; ++seed) {
    std::mt19937 random(seed);
    auto below = [&](std::uint32_t bound) { return std::uint32_t(random() % bound); };
    Rope rope = emptyRope();
    std::string document;
    std::vector<std::pair<Rope, std::string>> versions;
    std::int32_t behindPrevious = 0;
    for (int step = 0; step < 1000; ++step) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
      const std::uint32_t lengthClass = below(100);
      const std::uint32_t length = lengthClass < 50   ? 1
                                   : lengthClass < 75 ? 2 + below(9)
                                   : lengthClass < 92 ? 11 + below(290)
                                   : lengthClass < 98 ? 1000 + below(100)
                                                      : 1025 + below(2000);
      const std::string_view text =
          std::string_view(letters).substr(below(std::uint32_t(letters.size()) - length), length);
      const std::int32_t size = std::int32_t(document.size());
      const std::uint32_t where = below(100);
      const std::int32_t position = where < 50   ? behindPrevious
                                    : where < 90 ? std::int32_t(below(std::uint32_t(size) + 1))
                                    : where < 95 ? 0
                                                 : size;
      const bool keep = below(100) < 30;
      const std::size_t nth = below(100) < 25 ? 1 + below(6) : 0;

      const bool erasing = size > 0 && below(100) < 30;
      const std::int32_t erased = std::int32_t(lengthClass < 60 ? 1 + below(8) : below(3000));
      const std::int32_t from = erasing && where < 50 ? position - erased : position;
      std::optional<Rope> result;
      test_support::failEditRequest(nth);
      try {
        if (erasing) {
          result = keep ? erase(rope, from, erased) : erase(std::move(rope), from, erased);
        } else {
          result = keep ? insert(rope, position, text) : insert(std::move(rope), position, text);
        }
      } catch (const std::bad_alloc&) {
      }
      failSystemRequest(0);
      if (!result) {
        ++failed;
        if (keep) {
          ASSERT_EQ(documentOf(rope), document);
        } else if (versions.empty()) {
          rope = emptyRope();
          document.clear();
        } else {
          rope = versions.back().first;
          document = versions.back().second;
        }
        continue;
      }
      if (keep) versions.emplace_back(std::move(rope), document);
      rope = std::move(*result);
      if (erasing) {
        const std::int32_t start = std::clamp(from, 0, size);
        const std::int32_t end = std::clamp<std::int32_t>(from + erased, 0, size);
        if (start < end) document.erase(std::size_t(start), std::size_t(end - start));
        behindPrevious = start;
        continue;
      }
      document.insert(std::size_t(std::clamp(position, 0, size)), text);
      behindPrevious = std::clamp(position, 0, size) + std::int32_t(length);
      if (step % 50 == 0) {
        ASSERT_EQ(documentOf(rope), document);
        ASSERT_EQ(test_support::invariantFault(rope), "");
      }
    }
    ASSERT_EQ(documentOf(rope), document);
    for (const auto& [version, text] : versions)
      ASSERT_EQ(documentOf(version), text);
  }
  EXPECT_EQ(live(), atStart);
  if (kEveryBlockFromTheSystem) {
    EXPECT_GT(failed, 1000u) << "too few failures to trust";
  }
}

}  // namespace
}  // namespace ropebench
