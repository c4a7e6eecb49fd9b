/*
 * Checks and counts UTF-8 from the bit patterns of its bytes, without decoding any code point.
 */
#include "replay/utf8.h"

#include <algorithm>

namespace ropebench::replay {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The ranges of the second byte that keep the sequence well formed (Unicode table 3-7).
    unsigned char low = 0x80, high = 0xBF;
    int length;
    // C0 and C1 are left out, as they could only start overlong forms, and fall through to the
    // invalid case.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 80 would begin an overlong form, and ED A0 80 would be the surrogate U+D800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    // Must come before the reads below, which would otherwise run past the end of a cut-off
    // sequence.
    if (size - i < std::size_t(length)) return i;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
    for (int k = 2; k < length; ++k) {
      // Only the second byte has narrowed ranges; later ones just need the top bits 10. The offset
      // returned is still that of the lead byte.
      if ((bytes[i + k] & 0xC0) != 0x80) return i;
    }
    i += std::size_t(length);
  }
  return std::nullopt;
}

std::int64_t countCodePoints(std::string_view text) {
  // Every byte but a continuation byte starts a code point.
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

}  // namespace ropebench::replay
