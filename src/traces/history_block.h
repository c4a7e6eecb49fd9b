// The bytes of every distinct inserted text of the four compiled-in histories, each
// stored once; a patch's textOffset and textLength select its text from here. Generated
// at build time next to the patch tables.
#pragma once

#include <cstddef>

namespace ropebench::traces {

extern const char historyBlock[];
extern const std::size_t historyBlockSize;

}  // namespace ropebench::traces
