// The human-readable report: a header, then one row per trace and mode as each finishes.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

#include "replay/replay_rounds.h"

namespace ropebench::replay {

// The columns a trace's name takes in the table.
std::size_t tableWidthOf(std::string_view name);

class ResultTable {
 public:
  // `nameWidth`: the widest trace name (tableWidthOf), so that the rows line up.
  ResultTable(std::ostream& out, std::size_t nameWidth);
  void header();
  void row(const ReplayResult& result);

 private:
  std::ostream& out_;
  int nameWidth_;
};

}  // namespace ropebench::replay
