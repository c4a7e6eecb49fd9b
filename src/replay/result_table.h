// The human-readable report: a header, then one row per trace and mode as each finishes.
#pragma once

#include <cstddef>
#include <ostream>

#include "replay/replay_rounds.h"

namespace ropebench::replay {

class ResultTable {
 public:
  // `nameWidth`: the longest trace name, so that the rows line up.
  ResultTable(std::ostream& out, std::size_t nameWidth);
  void header();
  void row(const ReplayResult& result);

 private:
  std::ostream& out_;
  int nameWidth_;
};

}  // namespace ropebench::replay
