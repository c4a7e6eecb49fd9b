// ropebench_replay_trace TRACE [--whole]: replays one trace once, handed over as the program
// does, and prints how many inserts it made and the document's length; with --whole, the
// trace's whole history (every patch, deletion then insertion) through replayHistory, and
// how many patches it has. Nothing else runs, so that bench/instructions can count the
// instructions of that one replay with callgrind.
#include <cstdio>
#include <string_view>

#include "driver/history_replay.h"
#include "driver/replay.h"
#include "rope/rope.h"
#include "traces/history.h"
#include "traces/trace.h"

namespace {

std::size_t documentLength(const ropebench::Rope& rope) {
  std::size_t length = 0;
  for (std::string_view piece : ropebench::flatten(rope))
    length += piece.size();
  return length;
}

}  // namespace

int main(int argc, char** argv) {
  const bool whole = argc == 3 && argv[2] == std::string_view("--whole");
  if (argc != 2 && !whole) {
    std::fprintf(stderr,
                 "usage: ropebench_replay_trace svelte|rust23|tesk23|automerge [--whole]\n");
    return 2;
  }
  if (whole) {
    for (const ropebench::History* history : ropebench::historyCatalogue()) {
      if (history->name != std::string_view(argv[1])) continue;
      const ropebench::Rope rope = ropebench::replayHistory(*history);
      std::printf("%zu %zu\n", history->size(), documentLength(rope));
      return 0;
    }
  } else {
    for (const ropebench::Trace* trace : ropebench::catalogue()) {
      if (trace->name != std::string_view(argv[1])) continue;
      const ropebench::Rope rope = ropebench::replay(*trace);
      std::size_t inserts = 0;
      for (std::size_t i = 0; i < trace->size(); ++i)
        inserts += !trace->record(i).text.empty();
      std::printf("%zu %zu\n", inserts, documentLength(rope));
      return 0;
    }
  }
  std::fprintf(stderr, "ropebench_replay_trace: no trace named '%s'\n", argv[1]);
  return 2;
}
