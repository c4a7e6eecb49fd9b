// A trace read from a file, held in the layout of the compiled-in histories: a compact
// patch table with byte positions, and one block holding every distinct text once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "traces/history.h"

namespace ropebench::replay {

struct LoadedTrace {
  std::string name;  // the file as named on the command line
  std::vector<PackedPatch> patches;
  std::string bytes;
  std::string startContent;
  std::optional<std::string> endContent;

  // A view of this trace, valid while it lives unchanged.
  History history() const {
    return History{name,
                   patches.data(),
                   patches.size(),
                   bytes.data(),
                   startContent,
                   endContent ? std::int64_t(endContent->size()) : -1,
                   {}};
  }
};

}  // namespace ropebench::replay
