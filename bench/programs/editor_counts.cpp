// ropebench_editor_counts [ROUNDS]: what the counting queries (text_counts.h) cost an editor.
//
// Keystrokes: each whole history handed over from patch to patch as replayHistory does it,
// alone and with what an editor asks after every patch, the line of the cursor (lineOf) and
// where that line starts (lineStart), for the cursor's row and column. The two run side by
// side in every round, in alternating order; printed are the medians of the rounds with their
// quartiles, and the median of the rounds' ratios against its target (at most 2x).
//
// Queries: the same questions, and the code point and UTF-16 conversions, at random offsets
// of each history's end document, against a std::string scanned from its front (the peers
// the comparison runs, __gnu_cxx::rope and absl::Cord, keep no such counts: none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "rope/rope.h"
#include "traces/history.h"

namespace {

using ropebench::History;
using ropebench::Rope;
using Clock = std::chrono::steady_clock;

volatile std::int64_t sink;

// The whole history handed over; with `ask`, the cursor's line and its start after every patch.
template <bool ask>
double replayNs(const History& history) {
  const auto begin = Clock::now();
  Rope rope = ropebench::emptyRope();
  if (!history.startContent.empty()) ropebench::insertBorrowedInto(rope, 0, history.startContent);
  std::int64_t answers = 0;
  for (std::size_t i = 0; i < history.size(); ++i) {
    const ropebench::Patch patch = history.patch(i);
    if (patch.deleted != 0) ropebench::eraseFrom(rope, patch.position, patch.deleted);
    if (!patch.text.empty()) ropebench::insertBorrowedInto(rope, patch.position, patch.text);
    if constexpr (ask) {
      const std::int32_t cursor = patch.position + std::int32_t(patch.text.size());
      const std::int32_t line = ropebench::lineOf(rope, cursor);
      answers += line + ropebench::lineStart(rope, line);
    }
  }
  const auto end = Clock::now();
  sink = answers + rope.length();
  return std::chrono::duration<double, std::nano>(end - begin).count();
}

std::string endDocument(const History& history) {
  Rope rope = ropebench::emptyRope();
  if (!history.startContent.empty()) ropebench::insertBorrowedInto(rope, 0, history.startContent);
  for (std::size_t i = 0; i < history.size(); ++i) {
    const ropebench::Patch patch = history.patch(i);
    if (patch.deleted != 0) ropebench::eraseFrom(rope, patch.position, patch.deleted);
    if (!patch.text.empty()) ropebench::insertBorrowedInto(rope, patch.position, patch.text);
  }
  std::string text;
  for (std::string_view piece : ropebench::flatten(rope))
    text += piece;
  return text;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const std::size_t low = std::size_t(at);
  const std::size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - double(low));
}

// The std::string answers: a scan from the front, as a buffer without counts does it.
struct StringScan {
  const std::string& text;
  std::int32_t lineOf(std::int32_t at) const {
    return std::int32_t(std::count(text.begin(), text.begin() + at, '\n'));
  }
  std::int32_t lineStart(std::int32_t line) const {
    std::size_t at = 0;
    for (std::int32_t i = 0; i < line; ++i)
      at = text.find('\n', at) + 1;
    return std::int32_t(at);
  }
  // Code points before `at`: every byte that does not continue a sequence (the scan a
  // string-backed editor does; it counts invalid bytes only roughly).
  std::int32_t codePointsBefore(std::int32_t at) const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < at; ++i)
      n += (static_cast<unsigned char>(text[std::size_t(i)]) & 0xC0u) != 0x80u;
    return n;
  }
  std::int32_t byteOfCodePoint(std::int32_t cp) const {
    std::int32_t i = 0;
    for (; i < std::int32_t(text.size()); ++i) {
      if ((static_cast<unsigned char>(text[std::size_t(i)]) & 0xC0u) != 0x80u && cp-- == 0) break;
    }
    return i;
  }
};

template <class F>
double nsPerQuery(int queries, F&& ask) {
  std::int64_t answers = 0;
  const auto begin = Clock::now();
  for (int i = 0; i < queries; ++i)
    answers += ask(i);
  const auto end = Clock::now();
  sink = answers;
  return std::chrono::duration<double, std::nano>(end - begin).count() / queries;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::printf(
      "Keystrokes: whole history handed over, ns per patch (median of %d rounds, "
      "quartiles)\n",
      rounds);
  std::printf("%-10s %9s %22s %22s %16s\n", "history", "patches", "replay alone",
              "replay + lineOf/lineStart", "ratio (<= 2x)");
  for (const History* history : ropebench::historyCatalogue()) {
    std::vector<double> alone, asking, ratios;
    const double patches = double(history->size());
    for (int r = 0; r < rounds; ++r) {
      double a, q;
      if (r % 2 == 0) {
        a = replayNs<false>(*history);
        q = replayNs<true>(*history);
      } else {
        q = replayNs<true>(*history);
        a = replayNs<false>(*history);
      }
      alone.push_back(a / patches);
      asking.push_back(q / patches);
      ratios.push_back(q / a);
    }
    const double ratio = quantile(ratios, 0.5);
    std::printf("%-10.*s %9zu %8.2f (%5.2f-%5.2f) %8.2f (%5.2f-%5.2f) %5.2fx (%4.2f-%4.2f) %s\n",
                int(history->name.size()), history->name.data(), history->size(),
                quantile(alone, 0.5), quantile(alone, 0.25), quantile(alone, 0.75),
                quantile(asking, 0.5), quantile(asking, 0.25), quantile(asking, 0.75), ratio,
                quantile(ratios, 0.25), quantile(ratios, 0.75), ratio <= 2 ? "met" : "MISSED");
  }

  std::printf(
      "\nQueries at random offsets of the end document, ns per query "
      "(__gnu_cxx::rope, absl::Cord: no such queries)\n");
  std::printf("%-10s %8s %-26s %10s %12s\n", "history", "bytes", "query", "rope", "std::string");
  for (const History* history : ropebench::historyCatalogue()) {
    const std::string text = endDocument(*history);
    // The rope as the history leaves it.
    Rope edited = ropebench::emptyRope();
    if (!history->startContent.empty())
      ropebench::insertBorrowedInto(edited, 0, history->startContent);
    for (std::size_t i = 0; i < history->size(); ++i) {
      const ropebench::Patch patch = history->patch(i);
      if (patch.deleted != 0) ropebench::eraseFrom(edited, patch.position, patch.deleted);
      if (!patch.text.empty()) ropebench::insertBorrowedInto(edited, patch.position, patch.text);
    }
    const Rope kept = edited;  // a version kept: sealed, no finger
    const StringScan scan{text};
    const auto length = std::int32_t(text.size());
    const std::int32_t lines = ropebench::lineCount(kept);
    const std::int32_t cps = ropebench::codePoints(kept);
    std::mt19937 rng(7);
    std::vector<std::int32_t> at(2000), line(2000), cp(2000), unit(2000);
    const std::int32_t units = ropebench::utf16Length(kept);
    for (std::size_t i = 0; i < at.size(); ++i) {
      at[i] = std::int32_t(rng() % std::uint32_t(length + 1));
      line[i] = std::int32_t(rng() % std::uint32_t(lines));
      cp[i] = std::int32_t(rng() % std::uint32_t(cps + 1));
      unit[i] = std::int32_t(rng() % std::uint32_t(units + 1));
    }
    const int n = int(at.size());
    (void)ropebench::lineOf(kept, 0);  // the summaries counted once, before the clock
    struct Row {
      const char* name;
      double rope, string;
    };
    const Row rows[] = {
        {"lineOf", nsPerQuery(n, [&](int i) { return ropebench::lineOf(kept, at[i]); }),
         nsPerQuery(n, [&](int i) { return scan.lineOf(at[i]); })},
        {"lineStart", nsPerQuery(n, [&](int i) { return ropebench::lineStart(kept, line[i]); }),
         nsPerQuery(n, [&](int i) { return scan.lineStart(line[i]); })},
        {"byteToCodePoint",
         nsPerQuery(n, [&](int i) { return ropebench::byteToCodePoint(kept, at[i]); }),
         nsPerQuery(n, [&](int i) { return scan.codePointsBefore(at[i]); })},
        {"codePointToByte",
         nsPerQuery(n, [&](int i) { return ropebench::codePointToByte(kept, cp[i]); }),
         nsPerQuery(n, [&](int i) { return scan.byteOfCodePoint(cp[i]); })},
        {"byteToUtf16", nsPerQuery(n, [&](int i) { return ropebench::byteToUtf16(kept, at[i]); }),
         0},
        {"utf16ToByte", nsPerQuery(n, [&](int i) { return ropebench::utf16ToByte(kept, unit[i]); }),
         0},
    };
    for (const Row& row : rows) {
      std::printf("%-10.*s %8d %-26s %10.0f ", int(history->name.size()), history->name.data(),
                  length, row.name, row.rope);
      if (row.string > 0) {
        std::printf("%12.0f\n", row.string);
      } else {
        std::printf("%12s\n", "-");
      }
    }
  }
  return 0;
}
