/*
 * Each function sorts its own by-value copy, so the caller's samples keep their order.
 */
#include "sample_stats.h"

#include <algorithm>
#include <cmath>

namespace qozvar::bench {

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  if (samples.size() % 2 == 1) return samples[middle];
  return (samples[middle - 1] + samples[middle]) / 2;
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const double rank =
      std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(samples.size()));
  // Ten samples at 0.95 give rank ceil(9.5) = 10, index 9; fraction 0 gives rank 0, which must not
  // wrap below index 0.
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return samples[std::min(index, samples.size() - 1)];
}

}  // namespace qozvar::bench
