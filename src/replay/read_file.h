// A whole file's bytes, read before anything is parsed, with the JSON parser's padding spare.
#pragma once

#include <string>

namespace ropebench::replay {

// Raises LoadError "cannot open: <strerror> [<errno name>]" (or "cannot read: ...").
std::string readWholeFile(const std::string& path);

}  // namespace ropebench::replay
