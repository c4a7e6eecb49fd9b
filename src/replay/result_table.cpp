#include "replay/result_table.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "replay/shown_name.h"
#include "replay/utf8.h"

namespace ropebench::replay {
namespace {

// One fixed-width cell, a number or a short word, as printf lays it out.
template <class Value>
std::string cell(const char* layout, Value value) {
  char text[64];
  std::snprintf(text, sizeof text, layout, value);
  return text;
}

// The name's cell, padded to `width` columns: names are unbounded, so they are appended,
// never formatted into a buffer, and padded by code points so non-ASCII names line up.
void appendName(std::string& line, std::string_view name, int width) {
  line += name;
  const std::int64_t columns = countCodePoints(name);
  if (columns < width) line.append(std::size_t(width - columns), ' ');
}

}  // namespace

std::size_t tableWidthOf(std::string_view name) {
  return std::size_t(countCodePoints(shownName(name)));
}

ResultTable::ResultTable(std::ostream& out, std::size_t nameWidth)
    : out_(out), nameWidth_(int(std::max<std::size_t>(nameWidth, 5))) {}

void ResultTable::header() {
  std::string line;
  appendName(line, "trace", nameWidth_);
  char rest[256];
  std::snprintf(rest, sizeof rest, "  %-6s  %9s  %9s  %9s  %10s  %9s  %-15s  %9s  %7s  %5s  %s\n",
                "mode", "patches", "inserts", "deletes", "length", "ns/patch", "quartiles",
                "total ms", "leaves", "depth", "check");
  out_ << line << rest;
}

void ResultTable::row(const ReplayResult& r) {
  std::string line;
  appendName(line, shownName(r.trace), nameWidth_);
  line += cell("  %-6s", std::string(modeName(r.choice.mode)).c_str());
  line += cell("  %9zu", r.patches);
  line += cell("  %9zu", r.insertions);
  line += cell("  %9zu", r.deletions);
  line += cell("  %10lld", static_cast<long long>(r.length));
  line += cell("  %9.1f", r.nsPerPatch.median);
  line += cell("  %-15s",
               (cell("%.1f", r.nsPerPatch.low) + "-" + cell("%.1f", r.nsPerPatch.high)).c_str());
  line += cell("  %9.2f", r.medianMs);
  line += cell("  %7zu", r.shape.leaves);
  line += cell("  %5d", r.shape.maxDepth);
  line += "  " + r.check.text() + "\n";
  out_ << line;
}

}  // namespace ropebench::replay
