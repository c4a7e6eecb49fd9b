// The three ways a caller can hold the rope while a history is replayed into it. Each
// starts from the empty rope, inserts startContent first when there is one, then applies
// every patch in order: its deletion, then its insertion.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "rope/rope.h"
#include "traces/history.h"

namespace ropebench::replay {

enum class Mode {
  Handed,  // each version handed over (eraseFrom, insertInto): updated in place where it can
  Copied,  // each edit on a copy while the old version is still held: every path copied
  Kept,    // every version after every patch kept, as an undo history would
};

std::string_view modeName(Mode mode);
std::optional<Mode> modeNamed(std::string_view name);

struct ReplayChoice {
  Mode mode = Mode::Handed;
  bool insertOnly = false;  // deletions ignored, as ropebench replays
};

// The final document. In Kept, `versions` receives every version, the final one last
// (the caller drops them outside the time it measures); the other modes leave it alone.
Rope replayInMode(const History& history, ReplayChoice choice, std::vector<Rope>& versions);

}  // namespace ropebench::replay
