// ropebench_replay_trace TRACE: replays one trace once, handed over as the program does,
// and prints how many inserts it made and the document's length. Nothing else runs, so that
// bench/instructions can count the instructions of that one replay with callgrind.
#include <cstdio>
#include <string_view>

#include "driver/replay.h"
#include "rope/rope.h"
#include "traces/trace.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ropebench_replay_trace svelte|rust23|tesk23|automerge\n");
    return 2;
  }
  for (const ropebench::Trace* trace : ropebench::catalogue()) {
    if (trace->name != std::string_view(argv[1])) continue;
    const ropebench::Rope rope = ropebench::replay(*trace);
    std::size_t inserts = 0, length = 0;
    for (std::size_t i = 0; i < trace->size(); ++i)
      inserts += !trace->record(i).text.empty();
    for (std::string_view piece : ropebench::flatten(rope))
      length += piece.size();
    std::printf("%zu %zu\n", inserts, length);
    return 0;
  }
  std::fprintf(stderr, "ropebench_replay_trace: no trace named '%s'\n", argv[1]);
  return 2;
}
