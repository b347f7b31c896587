// Summaries of repeated timings. Shared machines are noisy: only medians, percentiles and
// ratios of runs taken side by side are worth reporting.
#pragma once

#include <vector>

namespace qozvar::bench {

// The middle sample (the mean of the two middle ones for an even count); 0 when empty.
double Median(std::vector<double> samples);
// Nearest-rank percentile, `fraction` in [0, 1]; 0 when empty.
double Percentile(std::vector<double> samples, double fraction);

}  // namespace qozvar::bench
