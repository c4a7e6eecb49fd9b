// The document of libstdc++'s rope extension as one string, as the benchmarks check it.
#pragma once

#include <ext/rope>
#include <string>

namespace ropebench::bench {

inline std::string renderGnuRope(const __gnu_cxx::crope& rope) {
  std::string document(rope.size(), '\0');
  rope.copy(document.data());
  return document;
}

}  // namespace ropebench::bench
