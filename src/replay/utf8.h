// The few facts about UTF-8 text the loader needs. Texts given here are valid UTF-8
// (the JSON parser checks every byte of a file) unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ropebench::replay {

bool isAscii(std::string_view text);

// The byte offset of the first byte that does not begin or continue a well-formed
// sequence (overlong forms, surrogates and values past U+10FFFF included), or nothing.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);

// The bytes of the code point that starts with `lead`: 1 to 4.
inline int sequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

std::int64_t countCodePoints(std::string_view text);

}  // namespace ropebench::replay
