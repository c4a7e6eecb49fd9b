// SHA-256 of a byte string, as lower-case hex: how tests and the benchmark check a
// document against its reference digest.
#pragma once

#include <string>
#include <string_view>

namespace ropebench::testing {

std::string sha256Hex(std::string_view bytes);

}  // namespace ropebench::testing
