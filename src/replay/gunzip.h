// gzip data recognised by its magic bytes, whatever the file is called, and inflated whole.
#pragma once

#include <string>
#include <string_view>

namespace ropebench::replay {

bool isGzip(std::string_view bytes);

// Every member's data, one after the other, with room after the end for the JSON parser's
// padding. Raises LoadError "gzip data is corrupt or truncated".
std::string gunzip(std::string_view bytes);

}  // namespace ropebench::replay
