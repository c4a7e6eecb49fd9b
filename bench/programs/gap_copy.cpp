// ropebench_gap_copy: what copying a rope costs while its finger holds an open gap, the
// case where the copy must seal the original first.
//
//   ropebench_gap_copy [--ropes K] [--rounds R] [--case NAME]
//
// Every round builds K ropes of one case (untimed), each handed over until its finger's
// leaf has a gap inside it, copies all K (timed as one batch, so the clock's own cost is
// spread over K copies) and drops the copies and the ropes (untimed). Prints, per case,
// the median nanoseconds per copy over the rounds, with the fastest and slowest quartile
// bounds. --case runs one case alone, so that the cases before it have not left the pools'
// free blocks in another order. For instruction counts, run one round under callgrind
// with --toggle-collect='*copyAll*' (the copies) or '*dropAll*' (dropping the ropes after).
//
// Cases (the gap as the last insert leaves it):
//   reproducer  one leaf: 60 bytes, 21 bytes typed after byte 10 (buffer 128, text 81,
//               gap at 31: the 50 bytes behind the gap are more than the 47 of the gap)
//   long_back   a 600-byte leaf beside another: 200 bytes put at 300, then 1 byte typed
//               (buffer 1024, text 801: the 300 bytes behind the gap are more than its 223)
//   short_back  the same leaf with 1 byte typed at 500 (buffer 1024, text 601: the 100
//               bytes behind the gap fit in its 423)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "rope/rope.h"

namespace ropebench::bench {
namespace {

// Borrowed by the ropes, so they outlive them.
const std::string kLetters = [] {
  std::string text(1024, ' ');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = char('A' + i % 26);
  return text;
}();
std::string_view letters(std::size_t length) {
  return std::string_view(kLetters).substr(0, length);
}

struct Case {
  const char* name;
  Rope (*build)();
  std::size_t pieces;  // flatten's views of a fresh rope: the gapped leaf gives two
};

Rope reproducer() {
  Rope rope = insertBorrowed(emptyRope(), 0, letters(60));
  for (int i = 0; i < 21; ++i)
    insertBorrowedInto(rope, 10 + i, "x");
  return rope;
}

Rope twoLeaves() {
  Rope rope = insertBorrowed(emptyRope(), 0, letters(600));
  insertBorrowedInto(rope, 600, letters(600));
  return rope;
}

Rope longBack() {
  Rope rope = twoLeaves();
  insertBorrowedInto(rope, 300, letters(200));
  insertBorrowedInto(rope, 500, "x");
  return rope;
}

Rope shortBack() {
  Rope rope = twoLeaves();
  insertBorrowedInto(rope, 500, "x");
  return rope;
}

const Case kCases[] = {
    {"reproducer", reproducer, 2}, {"long_back", longBack, 3}, {"short_back", shortBack, 3}};

[[gnu::noinline]] void copyAll(const std::vector<Rope>& ropes, std::vector<Rope>& copies) {
  for (const Rope& rope : ropes)
    copies.push_back(rope);
}

[[gnu::noinline]] void dropAll(std::vector<Rope>& ropes) {
  ropes.clear();
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::size_t(q * double(values.size() - 1) + 0.5)];
}

int parseCount(const char* text) {
  const int value = std::atoi(text);
  if (value <= 0) {
    std::fprintf(stderr, "ropebench_gap_copy: not a positive count: %s\n", text);
    std::exit(2);
  }
  return value;
}

}  // namespace
}  // namespace ropebench::bench

int main(int argc, char** argv) {
  using namespace ropebench;
  using namespace ropebench::bench;
  int ropeCount = 500, rounds = 200;
  const char* only = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--ropes") == 0) {
      ropeCount = parseCount(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = parseCount(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--case") == 0) {
      only = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: ropebench_gap_copy [--ropes K] [--rounds R] [--case NAME]\n");
      return 2;
    }
  }
  std::printf("%-11s %9s %9s %9s   ns per copy of %d ropes, %d rounds\n", "case", "q25", "median",
              "q75", ropeCount, rounds);
  for (const Case& c : kCases) {
    if (only != nullptr && std::strcmp(only, c.name) != 0) continue;
    const std::forward_list<std::string_view> views = flatten(c.build());
    if (std::size_t(std::distance(views.begin(), views.end())) != c.pieces) {
      std::fprintf(stderr, "ropebench_gap_copy: %s has no open gap\n", c.name);
      return 1;
    }
    std::vector<double> perCopy;
    std::vector<Rope> ropes, copies;
    ropes.reserve(std::size_t(ropeCount));
    copies.reserve(std::size_t(ropeCount));
    for (int round = 0; round < rounds; ++round) {
      for (int i = 0; i < ropeCount; ++i)
        ropes.push_back(c.build());
      const auto start = std::chrono::steady_clock::now();
      copyAll(ropes, copies);
      const auto end = std::chrono::steady_clock::now();
      perCopy.push_back(std::chrono::duration<double, std::nano>(end - start).count() /
                        double(ropeCount));
      copies.clear();
      dropAll(ropes);
    }
    std::printf("%-11s %9.1f %9.1f %9.1f\n", c.name, quantile(perCopy, 0.25),
                quantile(perCopy, 0.5), quantile(perCopy, 0.75));
  }
  return 0;
}
