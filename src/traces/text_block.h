// The bytes of every distinct text of the four compiled-in traces, each stored once;
// a record's textOffset and textLength select its text from here. Generated at build
// time next to the record tables.
#pragma once

#include <cstddef>

namespace ropebench::traces {

extern const char textBlock[];
extern const std::size_t textBlockSize;

}  // namespace ropebench::traces
