// ropebench_cold: the first replays of a fresh process, timed as the program times its
// own, for the "cold" rows of the comparison.
//
//   ropebench_cold            the four traces in catalogue order, each replayed once,
//                             as the program does
//   ropebench_cold --history TRACE
//                             one undo history of the first 20,000 records of TRACE,
//                             every version kept, and then its fresh-memory floor: the
//                             history's heap bytes written into memory new to the process
//   --round N, --build NAME   recorded in the output's context, as bench/run passes them
//                             to the comparison benchmark
//
// Prints one Google-Benchmark-style JSON document on standard output, so that report.py
// reads these rows as it reads the others: per trace the time, ns per insert and minor
// page faults per insert. Nothing runs before the first timed replay that the program
// would not run either: the expected documents are computed only after the last one, and
// each replay is checked through a fingerprint that needs no allocation. Exits 1 when a
// document is not the expected one.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/replay.h"
#include "harness/expected_documents.h"
#include "harness/trace_inserts.h"
#include "measures/fresh_memory_floor.h"
#include "measures/heap_footprint.h"
#include "measures/page_faults.h"
#include "measures/rope_walk.h"
#include "rope/rope.h"
#include "traces/reference_data.h"
#include "traces/trace.h"

namespace ropebench::bench {
namespace {

struct Timed {
  std::string name;
  std::size_t inserts = 0;
  std::int64_t nanoseconds = 0;
  std::int64_t faults = 0;
  std::string error;
  double freshFloorNs = -1;  // a history's fresh-memory floor, ns in all; none below zero
};

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string mismatch(const Fingerprint& got, const ExpectedDocument& expected,
                     const Fingerprint& wanted) {
  if (!expected.distrust.empty()) return expected.distrust;
  if (got.length != wanted.length) {
    return "document has " + std::to_string(got.length) + " bytes, expected " +
           std::to_string(wanted.length);
  }
  if (got.hash != wanted.hash) return "document differs from the expected one";
  return {};
}

std::vector<Timed> coldReplays() {
  std::vector<Timed> timed;
  std::vector<Fingerprint> prints;
  for (const Trace* trace : catalogue()) {
    Timed row{std::string(trace->name), countInserts(*trace, trace->size()), 0, 0, {}};
    const std::int64_t faultsBefore = minorFaults();
    const std::int64_t start = nowNs();
    {
      const Rope rope = replay(*trace);
      row.nanoseconds = nowNs() - start;
      row.faults = minorFaults() - faultsBefore;
      prints.push_back(fingerprint(rope));
      // Dropped here, after the end reading, as the program drops its timed ropes.
    }
    timed.push_back(row);
  }
  for (std::size_t i = 0; i < timed.size(); ++i) {
    const Trace& trace = *catalogue()[i];
    timed[i].error = mismatch(prints[i], expectedFinalDocument(trace),
                              fingerprint(gapBufferDocument(trace, timed[i].inserts)));
  }
  return timed;
}

Timed coldHistory(const Trace& trace) {
  const std::size_t inserts = countInserts(trace, kHistoryRecords);
  Timed row{std::string(trace.name), inserts, 0, 0, {}};
  std::vector<Rope> versions;
  versions.reserve(inserts + 1);
  const std::int64_t heapBefore = heapBytesInUse();
  const std::int64_t faultsBefore = minorFaults();
  const std::int64_t start = nowNs();
  versions.push_back(emptyRope());
  forEachInsert(trace, kHistoryRecords, [&](std::int32_t position, std::string_view text) {
    versions.push_back(insertBorrowed(versions.back(), position, text));
  });
  row.nanoseconds = nowNs() - start;
  row.faults = minorFaults() - faultsBefore;
  row.freshFloorNs = writeFreshMemory(heapBytesInUse() - heapBefore) * 1e9;
  for (std::size_t version : {std::size_t{0}, inserts / 2, inserts}) {
    row.error = mismatch(fingerprint(versions[version]), expectedAfterInserts(trace, version),
                         fingerprint(gapBufferDocument(trace, version)));
    if (!row.error.empty()) {
      row.error = "version " + std::to_string(version) + " of the history: " + row.error;
      break;
    }
  }
  return row;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void printJson(const std::string& structure, const std::string& round, const std::string& build,
               const std::vector<Timed>& rows) {
  std::printf(
      "{\"context\": {\"round\": %s, \"build\": %s, \"trace_data\": \"%s\"},\n"
      " \"benchmarks\": [",
      quoted(round).c_str(), quoted(build).c_str(),
      ropebench::traces::isReferenceData() ? "reference" : "other");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Timed& row = rows[i];
    const std::string name = quoted(structure + "/" + row.name);
    const double inserts = row.inserts ? static_cast<double>(row.inserts) : 1.0;
    std::printf("%s\n  {\"name\": %s, \"run_name\": %s, \"run_type\": \"iteration\", ",
                i ? "," : "", name.c_str(), name.c_str());
    if (!row.error.empty()) {
      std::printf("\"error_occurred\": true, \"error_message\": %s}", quoted(row.error).c_str());
      continue;
    }
    std::printf(
        "\"iterations\": 1, \"real_time\": %.6f, \"time_unit\": \"ms\", \"inserts\": %zu, "
        "\"ns_per_insert\": %.3f, \"minor_faults\": %lld, \"minor_faults_per_insert\": %.6f",
        static_cast<double>(row.nanoseconds) / 1e6, row.inserts,
        static_cast<double>(row.nanoseconds) / inserts, static_cast<long long>(row.faults),
        static_cast<double>(row.faults) / inserts);
    if (row.freshFloorNs >= 0) {
      std::printf(", \"fresh_memory_floor_ns_per_version\": %.3f", row.freshFloorNs / inserts);
    }
    std::printf("}");
  }
  std::printf("\n]}\n");
}

int usage() {
  std::fprintf(stderr, "usage: ropebench_cold [--history TRACE] [--round N] [--build NAME]\n");
  return 2;
}

}  // namespace
}  // namespace ropebench::bench

int main(int argc, char** argv) {
  using namespace ropebench::bench;
  std::string round = "1";
  std::string history;
  std::string build;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 == argc) return usage();
    if (arg == "--round") {
      round = argv[++i];
    } else if (arg == "--history") {
      history = argv[++i];
    } else if (arg == "--build") {
      build = argv[++i];
    } else {
      return usage();
    }
  }
  std::vector<Timed> rows;
  std::string structure = "rope_cold";
  if (history.empty()) {
    rows = coldReplays();
  } else {
    structure = "rope_history_cold";
    for (const ropebench::Trace* trace : ropebench::catalogue()) {
      if (trace->name == history) rows.push_back(coldHistory(*trace));
    }
    if (rows.empty()) return usage();
  }
  printJson(structure, round, build, rows);
  for (const Timed& row : rows) {
    if (!row.error.empty()) return 1;
  }
  return 0;
}
