// Letters with a line break now and then, drawn from a seed: the texts the random histories
// type and paste.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace ropebench::test_support {

// `size` bytes: a '\n' with chance 1 in `breakOdds`, otherwise a letter a-z.
inline std::string randomLetters(std::size_t size, unsigned seed, unsigned breakOdds) {
  std::string text(size, ' ');
  std::mt19937 random(seed);
  for (char& c : text)
    c = random() % breakOdds == 0 ? '\n' : char('a' + random() % 26);
  return text;
}

}  // namespace ropebench::test_support
