// The traces a run replays, each loaded and checked before anything is timed.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "replay/loaded_trace.h"
#include "traces/history.h"

namespace ropebench::replay {

struct ReplaySubject {
  std::string name;
  History history;
  std::optional<std::string_view> endContent;  // a loaded trace's; compiled-in: a digest
  double loadMs = 0;                           // 0 for a compiled-in history
  std::unique_ptr<const LoadedTrace> loaded;   // what `history` views, for a file
};

struct Subjects {
  std::vector<ReplaySubject> valid;
  bool anyRefused = false;
};

// A compiled-in history's name stands for it (a file of that name is ./svelte); any other
// argument is a file. Each trace that cannot be replayed gets one line on `err`,
// "ropereplay: NAME: ...", and is left out. No names: the four compiled-in histories.
Subjects loadSubjects(const std::vector<std::string>& names, std::ostream& err);

}  // namespace ropebench::replay
