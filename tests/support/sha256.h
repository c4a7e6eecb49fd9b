// SHA-256 of a byte string, as lower-case hex: how tests and the benchmark check a
// document against its reference digest. Computed by OpenSSL's libcrypto, which only the
// tests and the benchmark link; the program itself does not need it.
#pragma once

#include <string>
#include <string_view>

namespace ropebench::test_support {

std::string sha256Hex(std::string_view bytes);

}  // namespace ropebench::test_support
