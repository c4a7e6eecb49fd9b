// A trace file, gzipped or not, loaded and checked whole before anything is timed.
#pragma once

#include <string>

#include "replay/load_limit.h"
#include "replay/loaded_trace.h"

namespace ropebench::replay {

// "-" is standard input. Raises LoadError with the line's text (see load_error.h), and
// std::bad_alloc when memory runs out.
LoadedTrace loadTraceFile(const std::string& path, const LoadLimit& limit = {});

// The same from the file's bytes, `name` naming it.
LoadedTrace loadTraceBytes(std::string name, const std::string& bytes, const LoadLimit& limit = {});

}  // namespace ropebench::replay
