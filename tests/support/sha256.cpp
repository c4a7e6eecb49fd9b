/*
 * Hashes the whole byte string in one call, then spells each digest byte as two hex digits, high
 * nibble first, so 0x0a becomes 0a.
 */
#include "sha256.h"

#include <openssl/sha.h>

namespace ropebench::test_support {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * SHA256_DIGEST_LENGTH);
  for (const unsigned char byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

}  // namespace ropebench::test_support
