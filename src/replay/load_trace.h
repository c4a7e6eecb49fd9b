// A trace file, gzipped or not, loaded and checked whole before anything is timed.
#pragma once

#include <string>

#include "replay/loaded_trace.h"

namespace ropebench::replay {

// Raises LoadError with the line's text (see load_error.h).
LoadedTrace loadTraceFile(const std::string& path);

// The same from the file's bytes, `name` naming it.
LoadedTrace loadTraceBytes(std::string name, const std::string& bytes);

}  // namespace ropebench::replay
