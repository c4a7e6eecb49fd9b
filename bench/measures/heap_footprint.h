// How much heap a structure holds. The project's rope keeps freed nodes in pools for
// reuse, so a before/after difference taken inside the benchmark process only counts the
// chunks that the pools had to add; once an earlier benchmark has freed nodes it counts
// next to nothing. The footprint is therefore taken in a child forked before any
// benchmark runs, whose allocators are still in their start-up state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace ropebench::bench {

// Bytes malloc has handed out and not taken back (small chunks plus mapped blocks,
// including malloc's own header per chunk), and the chunks the rope's pools have mapped.
std::int64_t heapBytesInUse();

// Runs `measure` in a child process forked now and returns its result; nullopt when
// the child failed. The parent's heap is untouched by the measurement.
std::optional<std::int64_t> runInChildProcess(const std::function<std::int64_t()>& measure);

}  // namespace ropebench::bench
