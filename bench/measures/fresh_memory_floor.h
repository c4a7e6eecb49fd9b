// The floor of a fresh process's first undo history: the time it takes only to write the
// history's bytes into memory the process has never touched. The pools carve that memory
// from chunks of their own, as they carve a first history's paths and leaves, in their
// largest text blocks, one after the other. Taken right after the history, so the host
// has just handed the process memory: the cheapest case; after idle it costs more.
#pragma once

#include <cstdint>

namespace ropebench::bench {

// Writes `bytes` bytes into fresh pool memory and gives it back; returns the seconds the
// writes took.
double writeFreshMemory(std::int64_t bytes);

}  // namespace ropebench::bench
