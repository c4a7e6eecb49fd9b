// The spare bytes the JSON parser reads past a text's end. A text held in a std::string
// with this much capacity to spare is parsed where it lies instead of copied first.
#pragma once

#include <simdjson.h>

#include <cstddef>

namespace ropebench::replay {

inline constexpr std::size_t kParserPadding = simdjson::SIMDJSON_PADDING;

}  // namespace ropebench::replay
