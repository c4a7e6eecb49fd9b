#include "replay/result_table.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ropebench::replay {
namespace {

std::string formatted(const char* layout, double value) {
  char text[64];
  std::snprintf(text, sizeof text, layout, value);
  return text;
}

}  // namespace

ResultTable::ResultTable(std::ostream& out, std::size_t nameWidth)
    : out_(out), nameWidth_(int(std::max<std::size_t>(nameWidth, 5))) {}

void ResultTable::header() {
  char line[256];
  std::snprintf(line, sizeof line,
                "%-*s  %-6s  %9s  %9s  %9s  %10s  %9s  %-15s  %9s  %7s  %5s  %s\n", nameWidth_,
                "trace", "mode", "patches", "inserts", "deletes", "length", "ns/patch", "quartiles",
                "total ms", "leaves", "depth", "check");
  out_ << line;
}

void ResultTable::row(const ReplayResult& r) {
  const std::string quartileRange =
      formatted("%.1f", r.nsPerPatch.low) + "-" + formatted("%.1f", r.nsPerPatch.high);
  char line[512];
  std::snprintf(line, sizeof line,
                "%-*s  %-6s  %9zu  %9zu  %9zu  %10lld  %9.1f  %-15s  %9.2f  %7zu  %5d  %s\n",
                nameWidth_, r.trace.c_str(), std::string(modeName(r.choice.mode)).c_str(),
                r.patches, r.insertions, r.deletions, static_cast<long long>(r.length),
                r.nsPerPatch.median, quartileRange.c_str(), r.medianMs, r.shape.leaves,
                r.shape.maxDepth, r.check.text().c_str());
  out_ << line;
}

}  // namespace ropebench::replay
