// The median and quartiles of a replay's rounds: 25th and 75th percentiles, interpolated
// between the nearest rounds (as Python's statistics.quantiles(method="inclusive")).
#pragma once

#include <vector>

namespace ropebench::replay {

struct Quartiles {
  double low = 0, median = 0, high = 0;
};

Quartiles quartiles(std::vector<double> values);

}  // namespace ropebench::replay
