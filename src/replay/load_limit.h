// The one ceiling on what loading a trace may take: the bytes of its JSON text, the file's
// own or what its gzip inflates to. The rest of a load grows with that text (the parsed
// document, the patch table, the texts), so a bound on it bounds the load's memory, and a
// file past it is refused as soon as that is known, without reading or inflating the rest.
// The most a load takes is about 18 times its JSON text, for a file of nothing but empty
// patches ([0,0,""], 9 bytes each: the parsed document's 56 bytes, the raw and packed
// patches' 40 and 16); automerge's 16 MB take 97 MB in all.
#pragma once

#include <cstddef>
#include <string>

namespace ropebench::replay {

inline constexpr std::size_t kDefaultLoadLimitMiB = 256;
inline constexpr std::size_t kMiB = std::size_t(1) << 20;

struct LoadLimit {
  std::size_t jsonBytes = kDefaultLoadLimitMiB * kMiB;

  // "... past the load limit of 256 MiB (--load-limit)", for a refusal's line.
  std::string pastIt() const {
    return "past the load limit of " + std::to_string(jsonBytes / kMiB) + " MiB (--load-limit)";
  }
};

}  // namespace ropebench::replay
