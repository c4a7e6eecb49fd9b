// The traces a run replays, each loaded and checked before anything is timed.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "replay/load_limit.h"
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

// A compiled-in history's name stands for it (a file of that name is ./svelte); "-" is
// standard input; any other argument is a file. Each trace that cannot be replayed gets
// one line on `err`, "ropereplay: NAME: ...", NAME as shownName() shows it, and is left
// out. No names: the four compiled-in histories. `showProgress`: `err` is a terminal, and
// a long load says so there while it runs.
Subjects loadSubjects(const std::vector<std::string>& names, const LoadLimit& limit,
                      std::ostream& err, bool showProgress = false);

}  // namespace ropebench::replay
