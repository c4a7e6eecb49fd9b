// A whole file's bytes, read before anything is parsed, with the JSON parser's padding spare.
#pragma once

#include <string>
#include <string_view>

#include "replay/load_limit.h"

namespace ropebench::replay {

// "-" reads standard input. Raises LoadError "cannot open: <strerror> [<errno name>]" (or
// "cannot read: ..."), when the file is longer than the limit, and when its first bytes
// show it is neither gzip nor JSON (see refuseUnlessTraceStart): a file of gigabytes of
// something else is refused at once.
std::string readWholeFile(const std::string& path, const LoadLimit& limit = {});

// Raises LoadError "not gzip or JSON: ..." when `start`, a file's first bytes, can begin
// neither gzip data nor a JSON text (after a UTF-8 byte order mark and white space).
// Undecided (all white space so far, or too short to tell) passes.
void refuseUnlessTraceStart(std::string_view start);

}  // namespace ropebench::replay
