/*
 * Holds the version string as one inline constant for all includers.
 */
#pragma once

#include <string_view>

namespace ropebench::replay {

inline constexpr std::string_view kVersion = "1.0.0";

}  // namespace ropebench::replay
