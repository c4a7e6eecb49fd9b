/*
 * Sorts its own copy of the rounds and reads three interpolated percentiles from it.
 */
#include "replay/round_statistics.h"

#include <algorithm>
#include <cmath>

namespace ropebench::replay {
namespace {

double percentile(const std::vector<double>& sorted, double fraction) {
  // Needs at least one value, since size() - 1 would wrap; with four values, 0.25 gives 0.75,
  // three quarters of the way from the first to the second.
  const double at = fraction * double(sorted.size() - 1);
  const auto below = std::size_t(std::floor(at));
  // For the last value there is no next one, so it is paired with itself.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - double(below));
}

}  // namespace

Quartiles quartiles(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {percentile(values, 0.25), percentile(values, 0.5), percentile(values, 0.75)};
}

}  // namespace ropebench::replay
