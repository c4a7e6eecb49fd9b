// gzip data recognised by its magic bytes, whatever the file is called, and inflated whole.
#pragma once

#include <string>
#include <string_view>

#include "replay/load_limit.h"

namespace ropebench::replay {

bool isGzip(std::string_view bytes);

// Every member's data, one after the other, with room after the end for the JSON parser's
// padding; zeros after the last member are padding. Raises LoadError "gzip data is corrupt
// or truncated", or when the data inflates past the load limit (inflating stops there).
std::string gunzip(std::string_view bytes, const LoadLimit& limit = {});

}  // namespace ropebench::replay
